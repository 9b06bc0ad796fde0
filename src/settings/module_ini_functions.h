// The settings file: private-profile entries read and written one at a time, the rest of the file kept.
#pragma once

#include <optional>
#include <string>

namespace tarvelin {

// The file-existence test of the settings file: true for a regular file (or a link to one). A folder, a pipe
// or a device of that name is no settings file: it reads as absent and a write leaves it alone.
bool settingsFileExists(const std::string& path);

// The value of `key` in `section` of the file, blanks around it dropped, at most 254 characters; "" when the
// file, the section or the key does not exist. Names compare without regard to letter case; the first match
// wins. Paths and texts are UTF-8; on Windows the file's text is in the system's 8-bit code page, elsewhere
// UTF-8, or Windows-1251 for a file that is not valid UTF-8 (and has no byte order mark).
// Throws FailureError on an unexpected failure.
std::string sRead_Ini(const std::string& path, const std::string& section, const std::string& key);
// The same lookup, telling a missing file, section or key (none) from an empty value.
std::optional<std::string> readIniEntry(const std::string& path, const std::string& section,
                                        const std::string& key);

// Sets the entry: an existing one is replaced where it stands, a new one goes to the end of its section, a
// new section to the end of the file; every other character of the file stays as it was. A file read as
// Windows-1251 stays so, byte for byte, while its characters and the value fit the code page; a value that
// does not fit turns the whole file into UTF-8, the characters unchanged. Returns false when the
// write was refused (the file, or its folder, takes no writing): the file is then left as it was.
bool vWrite_Ini(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value);

}  // namespace tarvelin
