/*
 * Keeps remembered passwords in a tab-separated text file, one line per API address and account,
 * and carries an older file over to a new place. Every change goes through Write, which reads all
 * lines with Load, drops the matching one, adds the new entry if there is one, and replaces the
 * whole file through a 0600 temporary beside it and a rename. Find reads the file again on each
 * call, so nothing is cached between calls. MoveSavedPasswords reuses Find and Save to merge the
 * entries the target lacks.
 */
#include "lobby/saved_passwords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace velmora::lobby {
namespace {

struct Entry {
  std::string api, account, password;
};

// One entry a line: api, account and password separated by tabs.
std::vector<Entry> Load(const std::string& path) {
  std::vector<Entry> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // A line with fewer than two tabs is skipped. The password is everything after the second tab,
    // so "a\tb\tc\td" reads as api "a", account "b", password "c\td".
    const auto first = line.find('\t');
    const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    entries.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return entries;
}

// write may take fewer bytes than asked, so the loop continues from where it stopped; a zero or
// negative return ends it as a failure instead of looping forever.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// A variable that is set but empty counts as unset: XDG_CONFIG_HOME="" with HOME=/h gives
// /h/.config/velmora/passwords.
std::string DefaultSavedPasswordsPath(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome && *xdgConfigHome) return std::string(xdgConfigHome) + "/velmora/passwords";
  if (home && *home) return std::string(home) + "/.config/velmora/passwords";
  return {};
}

std::string OldSavedPasswordsPath(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome && *xdgConfigHome) return std::string(xdgConfigHome) + "/orsetta/passwords";
  if (home && *home) return std::string(home) + "/.config/orsetta/passwords";
  return {};
}

PasswordsMove MoveSavedPasswords(const std::string& from, const std::string& to) {
  // lstat does not follow links, so a symbolic link at `from` counts as no regular file and gives
  // Nothing, as do equal or empty paths.
  struct stat old {};
  if (from.empty() || to.empty() || from == to || ::lstat(from.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return PasswordsMove::Nothing;
  const std::filesystem::path target(to);
  std::error_code ec;
  PasswordsMove done = PasswordsMove::Merged;
  // With no target yet, the file is renamed into place. rename fails across file systems, and then
  // the code falls through to the merge below, which writes a fresh file and still reports Moved.
  if (!std::filesystem::exists(target, ec)) {
    if (!std::filesystem::exists(target.parent_path(), ec)) {
      std::filesystem::create_directories(target.parent_path(), ec);
      if (ec) return PasswordsMove::Failed;
      ::chmod(target.parent_path().c_str(), 0700);
    }
    // Tightened before the move, so it is never readable by others at its new place.
    if (::chmod(from.c_str(), 0600) == 0 && ::rename(from.c_str(), to.c_str()) == 0) {
      ::rmdir(std::filesystem::path(from).parent_path().c_str());  // only when empty
      return PasswordsMove::Moved;
    }
    done = PasswordsMove::Moved;  // another file system: written anew below
  }
  // Entries the target already holds keep its password. `from` is unlinked only after every entry
  // was saved, so a failed save leaves it in place.
  SavedPasswords kept(to);
  for (const auto& e : Load(from))
    if (!kept.Find(e.api, e.account) && !kept.Save(e.api, e.account, e.password)) return PasswordsMove::Failed;
  if (::unlink(from.c_str()) != 0) return PasswordsMove::Failed;
  ::rmdir(std::filesystem::path(from).parent_path().c_str());
  return done;
}

std::optional<std::string> SavedPasswords::Find(const std::string& api, const std::string& account) const {
  if (path_.empty()) return std::nullopt;
  for (const auto& e : Load(path_))
    if (e.api == api && e.account == account) return e.password;
  return std::nullopt;
}

bool SavedPasswords::Save(const std::string& api, const std::string& account, const std::string& password) {
  // A tab or line break would split or shift the fields when Load reads the line back.
  if (password.find_first_of("\t\r\n") != std::string::npos) return false;
  return Write(api, account, password);
}

bool SavedPasswords::Forget(const std::string& api, const std::string& account) {
  // Writing with no password rewrites the file without the entry; forgetting an entry that is not
  // there still rewrites the file and returns true.
  return Write(api, account, std::nullopt);
}

bool SavedPasswords::Write(const std::string& api, const std::string& account,
                           const std::optional<std::string>& password) {
  // Tabs and line breaks in the key fields would break the line format, for the same reason as in
  // Save.
  if (path_.empty() || api.find_first_of("\t\r\n") != std::string::npos ||
      account.find_first_of("\t\r\n") != std::string::npos)
    return false;
  const std::filesystem::path file(path_);
  std::error_code ec;
  if (!std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return false;
    ::chmod(file.parent_path().c_str(), 0700);
  }
  std::ostringstream text;
  // Other entries are written back in their old order; a changed entry moves to the end.
  for (const auto& e : Load(path_))
    if (!(e.api == api && e.account == account)) text << e.api << '\t' << e.account << '\t' << e.password << '\n';
  if (password) text << api << '\t' << account << '\t' << *password << '\n';

  // Written beside the file with mode 0600 from its creation, then moved
  // over it, so the passwords are never readable by others, not even briefly.
  const std::string temporary = path_ + ".new";
  ::unlink(temporary.c_str());
  // O_EXCL makes open fail if the name appeared again after the unlink, so an existing file is
  // never written into.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // fchmod sets exactly 0600 whatever the umask did to the mode at creation; fsync puts the data
  // on disk before the rename makes it the file.
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text.str()) && ::fsync(fd) == 0;
  ::close(fd);
  // On any failure the temporary is removed and the existing file stays as it was.
  if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> ReadPasswordFile(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  // One trailing carriage return is dropped, so a file with CRLF line ends gives the same
  // password. Only the first line counts, and an empty line gives no password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace velmora::lobby
