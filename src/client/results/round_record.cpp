// Sections "juNum:<round>", keys "count( i )" (the line count of list
// Score.State(i)) and "count( i )( j )" (its line j), for i in 0, 1, 2, 4, 5, 6.
#include "client/results/round_record.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "client/app/table_client.h"
#include "client/view/list_scroll.h"
#include "client/connection/ini_file.h"

namespace velmora::client {
namespace {

constexpr std::string_view kRecordFile = "info.qx";
constexpr int kLists[] = {0, 1, 2, 4, 5, 6};
// A round's sheet has a few dozen lines. Each line shown costs a read of the
// file, so a record claiming more (an edited or damaged file) is cut here
// rather than freezing the table.
constexpr std::size_t kMaxRecordLines = 200;

std::string section(int round) { return "juNum:" + std::to_string(round); }
std::string countKey(int list) { return "count( " + std::to_string(list) + " )"; }
std::string lineKey(int list, std::size_t j) { return countKey(list) + "( " + std::to_string(j) + " )"; }

classIniFile recordFile(TableClient& client) {
  classIniFile file(client.ports().files);
  file.setINIFileName(kRecordFile);
  return file;
}

}  // namespace

void LabelResultDialogs(TableClient& client) {
  Scene& scene = client.scene();
  scene.form("Score").caption = "战绩板";
  scene.form("Hero").caption = "英雄榜";
  Control& total = scene.control("Hero", "lbtotal");
  total.kind = ControlKind::Label;
  total.caption = "输赢总分";
  Control& rounds = scene.control("Hero", "Num");
  rounds.kind = ControlKind::List;
  rounds.toolTip = "单击所在行的局数可查看具体的牌局信息";
}

// The file is emptied at every login and the rounds are numbered afresh from
// there, so each settlement's section is new: it is appended, and a
// settlement costs the same at the 800th round as at the first.
void WriteRoundRecord(TableClient& client, int round) {
  IniSectionText text(section(round));
  for (int list : kLists) {
    const std::vector<std::string>& lines = client.scene().control("Score", "State", list).lines;
    // "count( i )" and "count( i )( j )", spelt out in place: a sheet has a
    // few dozen lines, and a settlement writes every one of them.
    char key[48] = "count( ";
    char* const listEnd = std::to_chars(key + 7, key + 16, list).ptr;
    std::memcpy(listEnd, " )", 2);
    char* const countEnd = listEnd + 2;
    char number[24];
    const char* numberEnd = std::to_chars(number, number + sizeof number, lines.size()).ptr;
    text.add(std::string_view(key, countEnd), std::string_view(number, numberEnd));
    std::memcpy(countEnd, "( ", 2);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      char* end = std::to_chars(countEnd + 2, key + sizeof key - 2, j).ptr;
      std::memcpy(end, " )", 2);
      text.add(std::string_view(key, end + 2), lines[j]);
    }
  }
  recordFile(client).AppendIniSection(text);
}

void ShowRoundRecord(TableClient& client, int round) {
  if (round == 0) return;
  classIniFile file = recordFile(client);
  const std::string name = section(round);
  for (int list : kLists) {
    const std::string stored = file.GetIniKey(name, countKey(list));
    std::size_t count = 0;
    for (char c : stored) {
      if (c < '0' || c > '9') break;
      count = std::min(count * 10 + static_cast<std::size_t>(c - '0'), kMaxRecordLines);
    }
    std::vector<std::string>& lines = client.scene().control("Score", "State", list).lines;
    lines.resize(count, " ");
    for (std::size_t j = 0; j < count; ++j) {
      // Sheet lines begin with spaces that belong to them.
      std::string text = file.GetIniKeyVerbatim(name, lineKey(list, j));
      lines[j] = text.empty() ? " " : std::move(text);
    }
  }
}

void ShowHistoryRound(TableClient& client, int line) {
  if (line < 0) return;
  ShowRoundRecord(client, line + 1);
  for (int list : {0, 1, 2, 4, 5, 6}) ScrollToDefault(client.scene().control("Score", "State", list));
  Form& sheet = client.scene().form("Score");
  sheet.visible = true;
  sheet.topmost = true;
}

}  // namespace velmora::client
