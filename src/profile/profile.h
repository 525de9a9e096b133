// Profile files (INI files) with the desktop's semantics.
//
// A file name without a directory names a file in the Windows directory; the file is found
// without regard to the case of its name. Section and key names match without regard to
// case and the first match wins. Values are bytes and come back with surrounding blanks and
// one pair of surrounding quotes removed. Writes replace the file atomically under an
// advisory lock and keep every other line as it was.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestsss::platform {

// Copies at most size - 1 bytes of the value (or of defaultValue when the file, the section
// or the key is missing) into buffer, terminates it with a NUL byte and returns the number
// of bytes copied.
int GetPrivateProfileString(std::string_view section, std::string_view key,
                            std::string_view defaultValue, char* buffer, int size,
                            std::string_view file);

// The same, with the value's surrounding quotes kept: for a value that must come back exactly
// as written, such as an encoded password, whose first and last bytes may be quotes.
int GetPrivateProfileStringAsStored(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer, int size,
                                    std::string_view file);

// Creates or replaces key=value in the section, creating the section and the file when they
// do not exist. Returns nonzero on success, 0 when the file could not be written (the old
// file then stays as it was). A file a write creates is readable and writable by its owner
// only (0600), and a directory it creates is its owner's alone too (0700); a rewrite keeps
// the file's mode.
int WritePrivateProfileString(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file);

// One key=value of a batch written in one go.
struct ProfileEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// Writes the entries, in order, as WritePrivateProfileString one after another would, but as
// one replacement of the file: a reader, a crash or a kill sees the old file or the file with
// every entry, never some of them, and a kill leaves no temporary file behind either (the
// rename is finished by a short-lived child process). An entry written twice holds its last
// value. Returns nonzero on success; 0 when one entry cannot be written or the file cannot,
// and then nothing is written.
int WritePrivateProfileStrings(std::span<const ProfileEntry> entries, std::string_view file);

// The same as WritePrivateProfileString, for a value that no one else may read: the file is
// left readable and writable by its owner only (0600), also when it was more open before.
int WritePrivateProfileSecret(std::string_view section, std::string_view key,
                              std::string_view value, std::string_view file);

// The full path the profile functions use for a file name: names without a directory are
// placed in the Windows directory and looked up there without regard to case.
std::string ProfilePath(std::string_view file);

}  // namespace kestsss::platform
