// The text of an advertisement page: what a pane shows of ordinary pages,
// and the pages it refuses to read (the pane stays hidden) in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "client/view/ad_page_text.h"

namespace velmora::client {
namespace {

TEST(AdvertPageText, OrdinaryPagesAsThePaneShowsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"<html><head><script>document.write('SCRIPT RAN')</script></head><body><b>Velmora</b> ad</body></html>",
       "Velmora ad"},
      {"<style type=\"text/css\">p { color: red }</style><p>Play</p><p>tonight</p>", "Play tonight"},
      {"<p>Fish &amp; chips &lt;3 &#27426;&#x8FCE;&nbsp;you</p>", "Fish & chips <3 欢迎 you"},
      {"<div>Vel<b>mora</b><br>cards<!-- <div> not a tag --></div>", "Velmora cards"},
      {"plain   text\r\n with  spaces", "plain text with spaces"},
      {"<SCRIPT>x</ScRiPt>A &bogus; &#xZZ; B", "A &bogus; &#xZZ; B"},
      {"<p>cut off at the end <b", "cut off at the end"},
  };
  for (const auto& [page, shown] : cases) {
    auto text = AdvertPageText(page);
    ASSERT_TRUE(text) << page;
    EXPECT_EQ(*text, shown) << page;
  }
}

TEST(AdvertPageText, DeepNestingAnOpenScriptAndASpentTimeLimitAreRefused) {
  struct Case {
    int depth;
    bool shown;
  };
  // 100,000 nested elements make a page of 488 KB, under the 512 KB a pane
  // fetches at most.
  for (const Case c : {Case{200, true}, Case{257, false}, Case{100'000, false}}) {
    std::string page;
    for (int n = 0; n < c.depth; ++n) page += "<div>";
    page += "deep";
    for (int n = 0; n < c.depth; ++n) page += "</div>";
    auto text = AdvertPageText(page);
    EXPECT_EQ(text.has_value(), c.shown) << c.depth;
    if (c.shown) EXPECT_EQ(*text, "deep");
  }
  // Void and self-closed elements open no level.
  std::string flat;
  for (int n = 0; n < 10'000; ++n) flat += "<br><img src=x><span/>";
  EXPECT_TRUE(AdvertPageText(flat));
  EXPECT_FALSE(AdvertPageText("<p>before</p><script>never ends"));
  // A time limit already spent refuses any page long enough to be checked.
  EXPECT_FALSE(AdvertPageText(std::string(100'000, 'x'), PageTextLimits{256, std::chrono::milliseconds(-1)}));
}

}  // namespace
}  // namespace velmora::client
