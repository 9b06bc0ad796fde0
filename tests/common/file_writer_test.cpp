// The one file writer: what it does to the file it replaces, what it refuses and why, and that no temporary
// file outlives a write, failed, thrown out of or cancelled.
#include "common/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// In runs by the superuser the tests act as this identity or give a file to it; it serves as user
// and as group number.
constexpr uid_t kNobody = 65534;

class FileWriter : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::tempDir(); }
  void TearDown() override {
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }

  static std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static WriteOutcome write(const fs::path& path, const std::string& text) {
    return writeFileWhole(path.string(), [&](OutputFile& file) { file.write(text); });
  }
  // Files of the folder that the writer would have made and left.
  int temporaryFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) count += entry.path().extension() == ".tmp";
    return count;
  }
  // Writes `path` and returns what stat() says of the temporary file while the content goes in.
  struct stat writtenAs(const fs::path& path) const {
    struct stat st {};
    const WriteOutcome outcome = writeFileWhole(path.string(), [&](OutputFile& file) {
      for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().extension() == ".tmp") {
          EXPECT_EQ(::stat(entry.path().c_str(), &st), 0);
        }
      }
      file.write("new");
    });
    EXPECT_TRUE(outcome.ok());
    return st;
  }

  fs::path dir_;
};

// Looks at the name itself, not at what a link points to, and returns the type bits along with the
// permissions; callers mask out the part they need.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  // ASSERT_EQ returns without a value and would not compile here. After a failed lstat the zeroed
  // st yields mode 0.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode;
}

TEST_F(FileWriter, ReplacesTheFileKeepingItsModeAndWritesThroughLinks) {
  // The file being written grants no one more than the old file did, from its first byte on.
  const mode_t mask = ::umask(022);
  for (mode_t mode : {0600, 0640, 0664, 0666}) {
    const fs::path path = dir_ / ("mode" + std::to_string(mode));
    put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const struct stat temporary = writtenAs(path);
    EXPECT_EQ(temporary.st_mode & 07777 & ~mode, 0u) << std::oct << mode << " " << temporary.st_mode;
    EXPECT_EQ(content(path), "new");
    EXPECT_EQ(modeOf(path) & 07777, mode) << std::oct << mode;
  }
  ::umask(mask);
  // A link (through a second link) stays a link; the file it points to takes the content.
  const fs::path target = dir_ / "real.csv";
  put(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink("real.csv", dir_ / "link1");
  fs::create_symlink(dir_ / "link1", dir_ / "link2.csv");
  ASSERT_TRUE(write(dir_ / "link2.csv", "through").ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link2.csv")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link1")));
  EXPECT_EQ(content(target), "through");
  EXPECT_EQ(modeOf(target) & 07777, 0600u);
  // A name of 250 bytes: the temporary file's name does not grow with it.
  const fs::path longName = dir_ / (std::string(246, 'x') + ".csv");
  ASSERT_TRUE(write(longName, "long").ok());
  EXPECT_EQ(content(longName), "long");
  EXPECT_EQ(temporaryFiles(), 0);
}

TEST_F(FileWriter, RefusesWhatItMustNotReplaceAndSaysWhy) {
  const fs::path readOnly = dir_ / "read-only.csv";
  put(readOnly, "kept");
  // The folder stays writable, so a rename could replace this file, and the mode bits do not stop
  // the superuser. The refusal has to come from looking at the mode.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const fs::path fifo = dir_ / "fifo.csv";
  // An ordinary open of a FIFO for writing waits for a reader, and none comes here, so its type
  // has to be found out before such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  fs::create_directory(dir_ / "folder.csv");
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  put(dir_ / "plain", "");
  struct Case {
    fs::path path;
    WriteProblem problem;
    const char* cause;
  };
  // kNoFolder comes with two different causes, so the message needs more than the problem code.
  // The long name has 300 + 4 = 304 bytes, over the usual limit of 255.
  const Case cases[] = {
      {readOnly, WriteProblem::kReadOnly, "файл только для чтения"},
      {fifo, WriteProblem::kNotRegular, "это не обычный файл"},
      {dir_ / "folder.csv", WriteProblem::kNotRegular, "это не обычный файл"},
      {dir_ / "no folder" / "t.csv", WriteProblem::kNoFolder, "папка не найдена"},
      {dir_ / "plain" / "t.csv", WriteProblem::kNoFolder, "часть пути к файлу не является папкой"},
      {dir_ / "loop-a", WriteProblem::kLinkLoop, "в пути слишком много символических ссылок"},
      {dir_ / (std::string(300, 'x') + ".csv"), WriteProblem::kNameTooLong, "слишком длинное имя файла"},
      {"", WriteProblem::kNoFolder, "папка не найдена"},
  };
  for (const Case& c : cases) {
    // The list is evaluated from left to right: first the check alone, then a real write. Both
    // must give the same problem and the same words.
    for (const WriteOutcome outcome : {checkWritableFile(c.path.string()), write(c.path, "new")}) {
      EXPECT_EQ(outcome.problem, c.problem) << c.path;
      EXPECT_EQ(writeFailureMessage("Не удается записать таблицу порогов ", c.path.string(), outcome),
                "Не удается записать таблицу порогов " + c.path.string() + ": " + c.cause);
    }
  }
  EXPECT_EQ(content(readOnly), "kept");
  EXPECT_EQ(modeOf(fifo) & S_IFMT, static_cast<mode_t>(S_IFIFO));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.csv"));
  EXPECT_EQ(temporaryFiles(), 0);
}

// Permissions bind an ordinary user: the superuser takes the identity of "nobody" for these checks.
TEST_F(FileWriter, NoRightToWriteIsRefusedBeforeAnythingIsMade) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  put(locked / "old.csv", "kept");
  // Open to everyone, so that the refusal for this file can come only from its folder, where no
  // new file can be made.
  ASSERT_EQ(::chmod((locked / "old.csv").c_str(), 0666), 0);
  put(dir_ / "other.csv", "kept");
  // The reverse of the locked folder: anyone may make and rename files here, so the refusal for
  // other.csv has to rest on that file's own mode 0644.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir_ / "other.csv").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const fs::path closed = dir_ / "closed";  // a folder this user may not enter
  fs::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
  // A file of another owner that this user may not write: only the superuser can make one for the test.
  const bool root = ::geteuid() == 0;
  if (root) {
    // Changes the effective user only; the saved one stays 0, which lets the later seteuid(0)
    // succeed.
    ASSERT_EQ(::seteuid(kNobody), 0);
  }
  // Outcomes are gathered here and judged after the identity is restored, so no failed assertion
  // can return while the process still runs as kNobody.
  std::vector<WriteOutcome> outcomes = {write(locked / "new.csv", "new"), write(locked / "old.csv", "new"),
                                        write(closed / "t.csv", "new")};
  if (root) outcomes.push_back(write(dir_ / "other.csv", "new"));
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  for (const WriteOutcome& outcome : outcomes) {
    EXPECT_EQ(outcome.problem, WriteProblem::kNoPermission);
    EXPECT_EQ(writeProblemText(outcome), "нет прав на запись");
  }
  EXPECT_FALSE(fs::exists(locked / "new.csv"));
  EXPECT_EQ(content(locked / "old.csv"), "kept");
  EXPECT_EQ(content(dir_ / "other.csv"), "kept");
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
}

TEST_F(FileWriter, ReplacementKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another owner";
  const fs::path path = dir_ / "theirs.csv";
  put(path, "old");
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Already while it is written: the owner's group may read it, and no other.
  const struct stat temporary = writtenAs(path);
  EXPECT_EQ(temporary.st_uid, kNobody);
  EXPECT_EQ(temporary.st_gid, kNobody);
  EXPECT_EQ(temporary.st_mode & 07777 & ~0640, 0u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileWriter, CancelOrAThrowingProducerKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const fs::path path = dir_ / "table.csv";
  put(path, "old");
  // Cancelled midway through a file of several buffers: the writer stops at its next flush.
  std::atomic<bool> cancel{false};
  int64_t pieces = 0;
  // Pieces of 64 KiB: the flag is raised after 40 of them, 2.5 MiB, and the writer has to stop
  // before 80, 5 MiB.
  const std::string piece(1 << 16, 'x');
  const WriteOutcome cancelled = writeFileWhole(
      path.string(),
      [&](OutputFile& file) {
        // The loop has no other end: write() must return false once the cancel is noticed.
        while (file.write(piece)) {
          if (++pieces == 40) cancel = true;  // as the signal handler does
        }
      },
      &cancel);
  EXPECT_EQ(cancelled.problem, WriteProblem::kCancelled);
  EXPECT_LT(pieces, 80);
  EXPECT_EQ(content(path), "old");
  EXPECT_EQ(temporaryFiles(), 0);
  // Cancelled after the last byte: the old file stays too.
  cancel = false;
  // The flag goes up after the producer's last write, so no later write() can report it; it has to
  // be looked at again before the old file is replaced.
  const WriteOutcome late = writeFileWhole(
      path.string(),
      [&](OutputFile& file) {
        file.write("new");
        cancel = true;
      },
      &cancel);
  EXPECT_EQ(late.problem, WriteProblem::kCancelled);
  EXPECT_EQ(content(path), "old");
  // An exception of the producer passes through; nothing changes.
  EXPECT_THROW(writeFileWhole(path.string(),
                              [](OutputFile& file) {
                                file.write(std::string(3 << 20, 'y'));
                                throw std::bad_alloc();
                              }),
               std::bad_alloc);
  EXPECT_EQ(content(path), "old");
  EXPECT_EQ(temporaryFiles(), 0);
}

TEST_F(FileWriter, OverwritesAtAnOffset) {
  const fs::path path = dir_ / "patched.bin";
  ASSERT_TRUE(writeFileWhole(path.string(), [](OutputFile& file) {
                file.write("0000");
                file.write(std::string(2 << 20, 'z'));
                // Offset 1, two bytes: "0000" becomes "0120". The 2 MiB written in between put the
                // patched place far behind the current end, and the next write() must still append
                // there.
                file.writeAt(1, "12", 2);
                file.write("end");
              }).ok());
  const std::string text = content(path);
  EXPECT_EQ(text.substr(0, 4), "0120");
  EXPECT_EQ(text.size(), 4u + (2 << 20) + 3);
  EXPECT_EQ(text.substr(text.size() - 3), "end");
}

}  // namespace
}  // namespace tarvelin
