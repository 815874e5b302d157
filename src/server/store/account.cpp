/*
 * Name rules and new-account defaults: level names and levels from points, ASCII-only case folding
 * for account names, and the fields a new human or bot account starts with. The key, the
 * comparison and the hash all fold through lowerAscii, so names equal under sameAccountName get
 * one key and one hash.
 */
#include "server/store/account.h"

#include <array>

namespace velmora::server {

const std::string& levelTitle(int level) {
  static const std::array<std::string, 40> names = {
      "第一级",     "第二级",     "第三级",     "第四级",     "第五级",     "第六级",     "第七级",
      "第八级",     "第九级",     "第十级",     "第十一级",   "第十二级",   "第十三级",   "第十四级",
      "第十五级",   "第十六级",   "第十七级",   "第十八级",   "第十九级",   "第二十级",   "第二十一级",
      "第二十二级", "第二十三级", "第二十四级", "第二十五级", "第二十六级", "第二十七级", "第二十八级",
      "第二十九级", "第三十级",   "第三十一级", "第三十二级", "第三十三级", "第三十四级", "第三十五级",
      "第三十六级", "第三十七级", "第三十八级", "第三十九级", "第四十级"};
  // Levels outside 1..40 show level 1's name, which keeps the index within the table.
  if (level < 1 || level > 40) level = 1;
  return names[level - 1];
}

// thresholds[n] is what level n+1 needs, and entry 0 is never read. The loop does not stop early.
// With 100 and 300 at entries 1 and 2, 150 points give level 2.
int levelForPoints(std::int64_t points, const std::array<std::int64_t, 40>& thresholds) {
  int level = 1;
  for (int n = 1; n < 40; ++n)
    if (points >= thresholds[n]) level = n + 1;
  return level;
}

namespace {
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string accountKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = lowerAscii(c);
  return key;
}

bool sameAccountName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::size_t AccountNameHash::operator()(std::string_view name) const {
  std::size_t h = 1469598103934665603ULL;
  for (char c : name) h = (h ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ULL;
  return h;
}

// A name shorter than four bytes yields itself and cannot match: "bot" is free, but "BoT-x" is
// reserved.
bool isReservedAccountName(std::string_view name) { return sameAccountName(name.substr(0, 4), "bot-"); }

Account newAccount(const std::string& name, bool bot, std::int64_t startCoins,
                   const std::array<std::int64_t, 40>& thresholds) {
  Account a;
  a.name = name;
  a.bot = bot;
  a.coins = startCoins;
  a.level = levelForPoints(0, thresholds);
  // A bot name without '-' keeps its whole name after the prefix, because npos + 1 wraps to 0.
  if (bot) {
    // Bots are named bot-1, bot-2, ...: their nickname reads 机器人1 and so on.
    a.nickname = "机器人" + name.substr(name.find('-') + 1);
    // Avatars cycle through m1..m10 by name length: "bot-3" has five bytes and gets m6.
    a.avatar = "m" + std::to_string(1 + name.size() % 10);
    a.title = "电脑";
  } else {
    a.nickname = name;
    a.title = "新手";
  }
  a.location = "本地";
  a.voice1 = "std";
  a.voice2 = "";
  return a;
}

bool isValidAccountName(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  if (isReservedAccountName(name)) return false;  // bot accounts are the server's own
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace velmora::server
