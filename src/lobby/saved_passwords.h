#pragma once
// Passwords orsetta remembers for the user, one per lobby API address and
// account, in a file only the user may read or write (mode 0600), the way
// other programs keep their saved logins. Qt-free.

#include <optional>
#include <string>

namespace velmora::lobby {

// $XDG_CONFIG_HOME/velmora/passwords, else $HOME/.config/velmora/passwords
// (the folder the whole game keeps its settings in); empty when neither is set.
std::string DefaultSavedPasswordsPath(const char* xdgConfigHome, const char* home);

// Where orsetta kept them before: $XDG_CONFIG_HOME/orsetta/passwords, else
// $HOME/.config/orsetta/passwords.
std::string OldSavedPasswordsPath(const char* xdgConfigHome, const char* home);

enum class PasswordsMove { Nothing, Moved, Merged, Failed };

// Brings a file of remembered passwords from `from` to `to` once: moved
// when `to` does not exist yet, else its entries that `to` lacks are added
// (`to`'s own win); either way `from` is gone afterwards and `to` is 0600.
// Nothing happens without a regular file at `from`.
PasswordsMove MoveSavedPasswords(const std::string& from, const std::string& to);

class SavedPasswords {
 public:
  explicit SavedPasswords(std::string path) : path_(std::move(path)) {}

  std::optional<std::string> Find(const std::string& api, const std::string& account) const;
  // Creates the folder (0700) and file (0600) when needed; false when it
  // could not write, or the password holds a tab or a line break.
  bool Save(const std::string& api, const std::string& account, const std::string& password);
  bool Forget(const std::string& api, const std::string& account);
  const std::string& path() const { return path_; }

 private:
  bool Write(const std::string& api, const std::string& account, const std::optional<std::string>& password);
  std::string path_;
};

// The first line of a password file (as `make play` writes one), or nothing.
std::optional<std::string> ReadPasswordFile(const std::string& path);

}  // namespace velmora::lobby
