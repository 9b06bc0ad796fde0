// The settings file layer: lookup rules, in-place updates that keep every other byte, refused writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "settings/module_ini_functions.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kNewFileEol = "\r\n";
#else
constexpr const char* kNewFileEol = "\n";
#endif

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::tempDir();
    path_ = (dir_ / "Settings.ini").string();
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }
  void put(const std::string& content) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << content;
  }
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static bool isRoot() {
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniFile, LookupRules) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"[A]\nk=1\n", "A", "k", "1"},
      {"[Form_Main]\r\nForm_Main_Text_Voltage_Needed=5\r\n", "form_main", "form_main_text_voltage_needed",
       "5"},
      {"[form_main]\nform_main_text_voltage_needed=5\n", "Form_Main", "FORM_MAIN_TEXT_VOLTAGE_NEEDED", "5"},
      {"[Настройки]\nКлюч_Ёж=да\n", "НАСТРОЙКИ", "ключ_ёЖ", "да"},
      {"[A]\nk=1\n", " A ", " k\t", "1"},
      {"  [ A ]  \n \t k \t = \t 4,7 \t \r\n", "A", "k", "4,7"},
      {"[A]\nk=  \n", "A", "k", ""},
      {"[A]\nk=a = b\n", "A", "k", "a = b"},
      {"[A]\nk=\"quoted\"\n", "A", "k", "\"quoted\""},
      {"[A]\nk=1\nk=2\n", "A", "k", "1"},
      {"[A]\nk=1\n[a]\nk=2\nj=3\n", "A", "k", "1"},
      {"[A]\nk=1\n[a]\nk=2\nj=3\n", "A", "j", ""},
      {"[A]\nj=1\n[B]\nk=2\n", "A", "k", ""},
      {"k=1\n[A]\nj=2\n", "A", "k", ""},
      {"[A]\n;k=1\nk=2\n", "A", "k", "2"},
      {"[A]\nk\nk=2\n", "A", "k", "2"},
      {"[A\nk=1\n", "A", "k", ""},
      {"[A]\nk=1\n", "B", "k", ""},
      {"\xEF\xBB\xBF[A]\r\nk=1", "A", "k", "1"},
      {"[A]\nk=last", "A", "k", "last"},
      {"", "A", "k", ""},
      {"\n\n\n", "A", "k", ""},
  };
  for (const auto& c : cases) {
    put(c.file);
    EXPECT_EQ(sRead_Ini(path_, c.section, c.key), c.value) << c.file << " | " << c.section << " | " << c.key;
  }
}

TEST_F(IniFile, MissingFileReadsEmpty) {
  EXPECT_EQ(sRead_Ini(path_, "A", "k"), "");
  EXPECT_EQ(readIniEntry(path_, "A", "k"), std::nullopt);
  put("[A]\nk=\n");
  EXPECT_EQ(readIniEntry(path_, "A", "k"), "") << "an empty value is no missing entry";
  EXPECT_EQ(readIniEntry(path_, "A", "other"), std::nullopt);
}

#ifndef _WIN32
// A file in the Russian Windows code page (not valid UTF-8) reads in its meaning and stays in that code page,
// byte for byte, while what is written fits it; a character outside it turns the file into UTF-8.
TEST_F(IniFile, Windows1251FileKeepsItsMeaning) {
  const std::string original =
      "; \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\r\n"  // ; комментарий
      "[Suggest]\r\n"
      "Stock_File=/home/\xCD\xEE\xEC\xE8\xED\xE0\xEB\xFB.csv\r\n"  // Номиналы.csv
      "\xCA\xEB\xFE\xF7=1\r\n";                                    // Ключ=1
  put(original);
  EXPECT_EQ(sRead_Ini(path_, "Suggest", "Stock_File"), "/home/Номиналы.csv");
  EXPECT_EQ(sRead_Ini(path_, "suggest", "КЛЮЧ"), "1");
  ASSERT_TRUE(vWrite_Ini(path_, "Suggest", "Ключ", "Ёж"));
  std::string expected = original;
  expected.replace(expected.rfind("=1"), 2, "=\xA8\xE6");
  EXPECT_EQ(content(), expected);
  ASSERT_TRUE(vWrite_Ini(path_, "Suggest", "Stock_File", "≥ 5 кОм"));
  EXPECT_EQ(content(),
            "; комментарий\r\n"
            "[Suggest]\r\n"
            "Stock_File=≥ 5 кОм\r\n"
            "Ключ=Ёж\r\n");
  EXPECT_EQ(sRead_Ini(path_, "Suggest", "Ключ"), "Ёж");
}
#endif

TEST_F(IniFile, LongValueIsCutTo254Characters) {
  std::string latin(300, 'x');
  std::string cyrillic;
  for (int i = 0; i < 300; ++i) cyrillic += i % 2 ? "ж" : "Ё";
  put("[A]\nk=" + latin + "\nc= " + cyrillic + " \n");
  EXPECT_EQ(sRead_Ini(path_, "A", "k"), latin.substr(0, 254));
  // Characters, not bytes: a two-byte letter is never split.
  EXPECT_EQ(sRead_Ini(path_, "A", "c"), cyrillic.substr(0, 254 * 2));
}

TEST_F(IniFile, WriteKeepsEverythingElse) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // Replaced where it stands, the file's spelling of the key and its spacing kept.
      {"; settings\r\n\r\n[A]\r\nK = old  \r\nj=2\r\n", "a", "k", "new",
       "; settings\r\n\r\n[A]\r\nK = new\r\nj=2\r\n"},
      {"[A]\nk=1\nk=2\n[A]\nk=3\n", "A", "k", "9", "[A]\nk=9\nk=2\n[A]\nk=3\n"},
      {"[A]\nk=1", "A", "k", "2", "[A]\nk=2"},
      {"[A]\nk=\n", "A", "k", "2", "[A]\nk=2\n"},
      {"[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
      // A new key after the last entry of its section, before blank lines and comments that follow it.
      {"[A]\nk=1\n\n; about B\n[B]\nx=1\n", "A", "n", "2", "[A]\nk=1\nn=2\n\n; about B\n[B]\nx=1\n"},
      {"[A]\r\n\r\n[B]\r\n", "A", "n", "2", "[A]\r\nn=2\r\n\r\n[B]\r\n"},
      {"[A]\nk=1", "A", "n", "2", "[A]\nk=1\nn=2"},
      {"[A]", "A", "n", "2", "[A]\nn=2"},
      {"[A]\nk=1\n[A]\nn=3\n", "A", "n", "2", "[A]\nk=1\nn=2\n[A]\nn=3\n"},
      // A new section at the end of the file, in the file's line ends.
      {"[A]\r\nk=1\r\n", "B", "n", "2", "[A]\r\nk=1\r\n[B]\r\nn=2\r\n"},
      {"[A]\nk=1\n\n; end\n", "B", "n", "2", "[A]\nk=1\n\n; end\n[B]\nn=2\n"},
      {"[A]\r\nk=1", "B", "n", "2", "[A]\r\nk=1\r\n[B]\r\nn=2"},
      {"\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2", "\xEF\xBB\xBF[A]\nk=2\n"},
      // The value only up to a line break, so it cannot pose as further lines.
      {"[A]\nk=1\n", "A", "k", "5\r\n[B]\nx=1", "[A]\nk=5\n"},
  };
  for (const auto& c : cases) {
    put(c.before);
    vWrite_Ini(path_, c.section, c.key, c.value);
    EXPECT_EQ(content(), c.after) << c.before << " | " << c.section << " | " << c.key;
  }
}

TEST_F(IniFile, WritesCreateTheFileInOrder) {
  vWrite_Ini(path_, "Form_Main", "Form_Main_Text_Voltage_Needed", "5");
  vWrite_Ini(path_, "Form_Main", "Form_Main_Option_Check_Matrix", "True");
  vWrite_Ini(path_, "Program_Settings", "Form_Left", "1234,5");
  vWrite_Ini(path_, "form_main", "form_main_text_voltage_needed", "Ток Ё");
  std::string eol = kNewFileEol;
  EXPECT_EQ(content(), "[Form_Main]" + eol + "Form_Main_Text_Voltage_Needed=Ток Ё" + eol +
                           "Form_Main_Option_Check_Matrix=True" + eol + "[Program_Settings]" + eol +
                           "Form_Left=1234,5" + eol);
  EXPECT_EQ(sRead_Ini(path_, "Form_Main", "Form_Main_Text_Voltage_Needed"), "Ток Ё");
  // Only the settings file remains: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniFile, WritesSayWhetherTheyWereTaken) {
  EXPECT_TRUE(vWrite_Ini(path_, "A", "k", "1"));
  EXPECT_FALSE(vWrite_Ini((dir_ / "missing" / "Settings.ini").string(), "A", "k", "2"));
  fs::create_directory(dir_ / "folder.ini");
  EXPECT_FALSE(vWrite_Ini((dir_ / "folder.ini").string(), "A", "k", "2"));
}

TEST_F(IniFile, RefusedWritesLeaveTheFileAndSaySo) {
  if (isRoot()) GTEST_SKIP() << "permissions do not bind the superuser";
  EXPECT_TRUE(vWrite_Ini(path_, "A", "k", "1"));
  fs::permissions(path_, fs::perms::owner_read);
  EXPECT_FALSE(vWrite_Ini(path_, "A", "k", "2"));
  EXPECT_EQ(content(), "[A]" + std::string(kNewFileEol) + "k=1" + std::string(kNewFileEol));

  std::string inReadOnlyFolder = (dir_ / "locked" / "Settings.ini").string();
  fs::create_directory(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(vWrite_Ini(inReadOnlyFolder, "A", "k", "2"));
  EXPECT_FALSE(fs::exists(inReadOnlyFolder));
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

TEST_F(IniFile, UnreadableFileIsNotReplaced) {
  if (isRoot()) GTEST_SKIP() << "permissions do not bind the superuser";
  put("[A]\nk=1\nj=2\n");
  fs::permissions(path_, fs::perms::owner_write);
  EXPECT_EQ(sRead_Ini(path_, "A", "k"), "");
  vWrite_Ini(path_, "A", "k", "3");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(content(), "[A]\nk=1\nj=2\n");
}

#ifndef _WIN32
// What `work` returns ("threw" for an exception), or nothing when it has not ended within a few seconds: an
// open that blocks for ever would hang the whole test otherwise.
std::optional<std::string> resultSoon(std::function<std::string()> work) {
  auto result = std::make_shared<std::promise<std::string>>();
  std::future<std::string> ended = result->get_future();
  std::thread([work, result] {
    try {
      result->set_value(work());
    } catch (...) {
      result->set_value("threw");
    }
  }).detach();
  if (ended.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
  return ended.get();
}

// A folder or a pipe of the settings file's name is no settings file: it reads as absent, exists for no one,
// and a write leaves it as it is.
TEST_F(IniFile, WhatIsNoRegularFileIsAbsent) {
  const std::string fifo = (dir_ / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder.ini").string();
  fs::create_directory(folder);
  for (const std::string& path : {fifo, folder}) {
    EXPECT_FALSE(settingsFileExists(path)) << path;
    EXPECT_EQ(resultSoon([path] { return sRead_Ini(path, "A", "k"); }), "") << path;
    EXPECT_EQ(resultSoon([path] {
                vWrite_Ini(path, "A", "k", "1");
                return std::string("written");
              }),
              "written")
        << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  put("[A]\nk=1\n");
  EXPECT_TRUE(settingsFileExists(path_));
}

// Permission checks as an ordinary user: the superuser takes the identity of "nobody" for the test.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (geteuid() == 0) switched_ = seteuid(kNobody) == 0;
  }
  ~AsOrdinaryUser() {
    if (switched_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  static constexpr uid_t kNobody = 65534;

 private:
  bool switched_ = false;
};

// A writable file in a folder that takes no new file is written in place, since no file can be put beside it.
TEST_F(IniFile, WritableFileInReadOnlyFolderIsWrittenInPlace) {
  put("[A]\nk=1\n; keep\n");
  fs::permissions(path_, fs::perms::all);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  {
    AsOrdinaryUser user;
    vWrite_Ini(path_, "A", "k", "22");
    vWrite_Ini(path_, "A", "n", "3");
    EXPECT_EQ(sRead_Ini(path_, "A", "k"), "22");
  }
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(content(), "[A]\nk=22\nn=3\n; keep\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The file that replaces the settings file keeps its owner, its group and its permissions.
TEST_F(IniFile, ReplacementKeepsOwnerAndPermissions) {
  if (!isRoot()) GTEST_SKIP() << "only the superuser can give a file to another owner";
  put("[A]\nk=1\n");
  ASSERT_EQ(chown(path_.c_str(), AsOrdinaryUser::kNobody, AsOrdinaryUser::kNobody), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  vWrite_Ini(path_, "A", "k", "2");
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, AsOrdinaryUser::kNobody);
  EXPECT_EQ(st.st_gid, AsOrdinaryUser::kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(content(), "[A]\nk=2\n");
}
#endif

}  // namespace
}  // namespace tarvelin
