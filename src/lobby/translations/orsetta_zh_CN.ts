<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Refusals</name>
    <message>
        <source>The server address must look like https://lobby.example.org:8443 (or 127.0.0.1:8001 for a server on this computer).</source>
        <translation>服务器地址应类似 https://lobby.example.org:8443（本机服务器可写 127.0.0.1:8001）。</translation>
    </message>
    <message>
        <source>The server address must start with https:// (or http:// for a server on this computer).</source>
        <translation>服务器地址须以 https:// 开头（本机服务器可用 http://）。</translation>
    </message>
    <message>
        <source>This address uses plain http:// to another computer: your password would cross the network unencrypted, so orsetta does not send it. Use the server&apos;s https:// address.</source>
        <translation>此地址用不加密的 http:// 连接另一台电脑：你的密码会以明文在网络上传送，所以 orsetta 不会发送。请使用服务器的 https:// 地址。</translation>
    </message>
    <message>
        <source>The server did not answer (%1). Check the address, or try again later.</source>
        <translation>服务器没有回应（%1）。请检查地址，或稍后再试。</translation>
    </message>
    <message>
        <source>The server&apos;s certificate is not trusted (%1). Nothing was sent, not even your password. If this is your own server, give orsetta its certificate authority with --ca-file.</source>
        <translation>服务器的证书不受信任（%1）。没有发送任何内容，包括你的密码。如果这是你自己的服务器，请用 --ca-file 指定它的证书颁发机构。</translation>
    </message>
    <message>
        <source>You do not have enough coins to sit at this table.</source>
        <translation>您的金币不够，不能坐到这一桌。</translation>
    </message>
    <message>
        <source>Names starting with &quot;bot-&quot; belong to the server&apos;s bots; choose another.</source>
        <translation>以“bot-”开头的名字属于服务器的机器人；请换一个。</translation>
    </message>
    <message>
        <source>Account names are 1 to 16 letters, digits, &apos;_&apos; or &apos;-&apos;.</source>
        <translation>账号须为 1 到 16 个字母、数字、“_”或“-”。</translation>
    </message>
    <message>
        <source>The password must be 8 to 128 characters long.</source>
        <translation>密码须为 8 到 128 个字符。</translation>
    </message>
    <message>
        <source>That round is not one of yours.</source>
        <translation>这一局不是你打的。</translation>
    </message>
    <message>
        <source>Wrong account or password.</source>
        <translation>账号或密码错误。</translation>
    </message>
    <message>
        <source>That table is not there any more; the list has been refreshed.</source>
        <translation>那张桌子已经不在了；列表已刷新。</translation>
    </message>
    <message>
        <source>That round is no longer kept on the server.</source>
        <translation>服务器上已不再保存这一局。</translation>
    </message>
    <message>
        <source>This server does not offer that.</source>
        <translation>此服务器不提供这项功能。</translation>
    </message>
    <message>
        <source>That account name is taken: choose another, or sign in.</source>
        <translation>这个账号已被注册：请换一个，或直接登录。</translation>
    </message>
    <message>
        <source>A round is running at that table: sit down after it.</source>
        <translation>那一桌正在打牌：请等这一局结束再入座。</translation>
    </message>
    <message>
        <source>That table has no free seat.</source>
        <translation>那一桌没有空位。</translation>
    </message>
    <message>
        <source>You are at a table already.</source>
        <translation>你已经坐在一张桌子上了。</translation>
    </message>
    <message>
        <source>The request was too large for the server.</source>
        <translation>请求太大，服务器不接受。</translation>
    </message>
    <message>
        <source>Too many new accounts were made from this address; try again later.</source>
        <translation>从这个地址注册的新账号太多；请稍后再试。</translation>
    </message>
    <message>
        <source>Too many attempts: wait a few minutes and try again.</source>
        <translation>尝试次数太多：请等几分钟再试。</translation>
    </message>
    <message>
        <source>The server is going down for maintenance; try again in a minute.</source>
        <translation>服务器即将停机维护；请一分钟后再试。</translation>
    </message>
    <message>
        <source>The server is going down for maintenance; try again in about %1 minutes.</source>
        <translation>服务器即将停机维护；请约 %1 分钟后再试。</translation>
    </message>
    <message>
        <source>The server is busy; try again in a moment.</source>
        <translation>服务器正忙；请稍后再试。</translation>
    </message>
    <message>
        <source>The server refused (HTTP %1).</source>
        <translation>服务器拒绝了请求（HTTP %1）。</translation>
    </message>
    <message>
        <source>The server refused (HTTP %1): %2</source>
        <translation>服务器拒绝了请求（HTTP %1）：%2</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::ApiClient</name>
    <message>
        <source>%1 holds no PEM certificate</source>
        <translation>%1 中没有 PEM 证书</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::LeaderboardPage</name>
    <message>
        <source>Most coins</source>
        <translation>金币榜</translation>
    </message>
    <message>
        <source>Most wins</source>
        <translation>胜场榜</translation>
    </message>
    <message>
        <source>Most rounds</source>
        <translation>局数榜</translation>
    </message>
    <message>
        <source>Asking for the leaderboard...</source>
        <translation>正在读取排行榜...</translation>
    </message>
    <message>
        <source>This server has no leaderboard.</source>
        <translation>此服务器没有排行榜。</translation>
    </message>
    <message>
        <source>The server answered something that is not a leaderboard.</source>
        <translation>服务器的回答不是排行榜。</translation>
    </message>
    <message>
        <source>Nobody is on the leaderboard yet.</source>
        <translation>排行榜上还没有人。</translation>
    </message>
    <message>
        <source>Wins</source>
        <translation>胜场</translation>
    </message>
    <message>
        <source>Rounds played</source>
        <translation>局数</translation>
    </message>
    <message>
        <source>Coins</source>
        <translation>金币</translation>
    </message>
    <message>
        <source>Place</source>
        <translation>名次</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>玩家</translation>
    </message>
    <message>
        <source>All time</source>
        <translation>全部时间</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message>
        <source>Last 7 days</source>
        <translation>最近 7 天</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>最近 30 天</translation>
    </message>
    <message>
        <source>Nobody has played a round in these days yet.</source>
        <translation>这段时间里还没有人打过牌局。</translation>
    </message>
    <message>
        <source>Coins won</source>
        <translation>赢得金币</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::LobbyWindow</name>
    <message>
        <source>Remember the password on this computer</source>
        <translation>在这台电脑上记住密码</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Create the account</source>
        <translation>注册新账号</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>开始游戏</translation>
    </message>
    <message>
        <source>Developer view</source>
        <translation>开发者视图</translation>
    </message>
    <message>
        <source>1 to 16 letters or digits</source>
        <translation>1 到 16 个字母或数字</translation>
    </message>
    <message>
        <source>8 to 128 characters</source>
        <translation>8 到 128 个字符</translation>
    </message>
    <message>
        <source>&lt;h2&gt;Velmora&lt;/h2&gt;&lt;p&gt;Sign in to a server to play.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Velmora 斗地主&lt;/h2&gt;&lt;p&gt;登录服务器开始游戏。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>服务器</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账号</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Play sits you at the first table that matches your choice, or at any table.</source>
        <translation>“开始游戏”让你坐到符合所选玩法和难度的第一张桌子，未选择时坐到任意一桌。</translation>
    </message>
    <message>
        <source>Tables</source>
        <translation>游戏桌</translation>
    </message>
    <message>
        <source>My rounds</source>
        <translation>我的牌局</translation>
    </message>
    <message>
        <source>Leaderboard</source>
        <translation>英雄榜</translation>
    </message>
    <message>
        <source>Your table lost its connection to the server and is trying to connect again. If it does not come back, ask it to connect again.</source>
        <translation>牌桌与服务器的连接断开了，正在重新连接。如果连不上，请点“重新连接”。</translation>
    </message>
    <message>
        <source>Connect again</source>
        <translation>重新连接</translation>
    </message>
    <message>
        <source>The table is open in its own window.</source>
        <translation>牌桌已在自己的窗口中打开。</translation>
    </message>
    <message>
        <source>The table could not be opened: %1</source>
        <translation>无法打开牌桌：%1</translation>
    </message>
    <message>
        <source>Your table did not answer; close it before going to another table.</source>
        <translation>牌桌没有回应；请先关闭它，再去别的桌子。</translation>
    </message>
    <message>
        <source>Enter the server&apos;s address, e.g. https://lobby.example.org:8443.</source>
        <translation>请输入服务器地址，例如 https://lobby.example.org:8443。</translation>
    </message>
    <message>
        <source>The account name must be 1 to 16 printable characters without spaces or &apos;$&apos;.</source>
        <translation>账号须为 1 到 16 个可打印字符，不能有空格或“$”。</translation>
    </message>
    <message>
        <source>Enter the account&apos;s password.</source>
        <translation>请输入账号的密码。</translation>
    </message>
    <message>
        <source>Signing in to %1...</source>
        <translation>正在登录 %1...</translation>
    </message>
    <message>
        <source>Choose a password for the new account (8 to 128 characters).</source>
        <translation>请为新账号设置密码（8 到 128 个字符）。</translation>
    </message>
    <message>
        <source>Creating the account...</source>
        <translation>正在注册账号...</translation>
    </message>
    <message>
        <source>This server does not show your coins and level; your password is checked when you sit down.</source>
        <translation>此服务器不提供金币和等级信息；入座时才会验证密码。</translation>
    </message>
    <message>
        <source>coins: %1</source>
        <translation>金币：%1</translation>
    </message>
    <message>
        <source>level: %1</source>
        <translation>等级：%1</translation>
    </message>
    <message>
        <source>rounds: %1, won: %2</source>
        <translation>局数：%1，胜：%2</translation>
    </message>
    <message>
        <source>No table of that protocol and level has a free seat now; choose another, or wait.</source>
        <translation>现在没有该玩法和难度的空位；请换一种，或稍等。</translation>
    </message>
    <message>
        <source>Asking the server for a seat...</source>
        <translation>正在向服务器申请座位...</translation>
    </message>
    <message>
        <source>Asking the server for a seat at table %1...</source>
        <translation>正在申请第 %1 桌的座位...</translation>
    </message>
    <message>
        <source>Asking the server to let you watch table %1...</source>
        <translation>正在申请旁观第 %1 桌...</translation>
    </message>
    <message>
        <source>The table cannot be opened: %1</source>
        <translation>无法打开牌桌：%1</translation>
    </message>
    <message>
        <source>Opening the table to watch...</source>
        <translation>正在打开牌桌旁观...</translation>
    </message>
    <message>
        <source>Opening your table...</source>
        <translation>正在打开牌桌...</translation>
    </message>
    <message>
        <source>The table closed unexpectedly (exit code %1).</source>
        <translation>牌桌意外关闭（退出码 %1）。</translation>
    </message>
    <message>
        <source>The table is closed.</source>
        <translation>牌桌已关闭。</translation>
    </message>
    <message>
        <source>You are at the table.</source>
        <translation>你已入座。</translation>
    </message>
    <message>
        <source>Your table is open but sits at no table: Play or Sit takes you to one.</source>
        <translation>牌桌窗口还开着，但没有坐在任何一桌：点“开始游戏”或“坐到这一桌”入座。</translation>
    </message>
    <message>
        <source>Asking your table to leave first...</source>
        <translation>正在请牌桌先离开当前桌子...</translation>
    </message>
    <message>
        <source>Your table is playing a round: finish it, or leave it at the table, first.</source>
        <translation>牌桌正在打一局：请先打完这一局。</translation>
    </message>
    <message>
        <source>Your table is still logging in; try again in a moment.</source>
        <translation>牌桌还在登录中；请稍后再试。</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::RoundsPage</name>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Older rounds</source>
        <translation>更早的牌局</translation>
    </message>
    <message>
        <source>Replay</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>玩法</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>身份</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>输赢</translation>
    </message>
    <message>
        <source>With</source>
        <translation>同桌</translation>
    </message>
    <message>
        <source>The table client could not be started: %1</source>
        <translation>无法启动牌桌程序：%1</translation>
    </message>
    <message>
        <source>The replay stopped (exit code %1).</source>
        <translation>回放中止了（退出码 %1）。</translation>
    </message>
    <message>
        <source>Landlord</source>
        <translation>地主</translation>
    </message>
    <message>
        <source>Farmer</source>
        <translation>农民</translation>
    </message>
    <message>
        <source>won %1 coins</source>
        <translation>赢 %1 金币</translation>
    </message>
    <message>
        <source>lost %1 coins</source>
        <translation>输 %1 金币</translation>
    </message>
    <message>
        <source>even</source>
        <translation>不输不赢</translation>
    </message>
    <message>
        <source>Asking for your rounds...</source>
        <translation>正在读取你的牌局...</translation>
    </message>
    <message>
        <source>This server does not keep rounds.</source>
        <translation>此服务器不保存牌局。</translation>
    </message>
    <message>
        <source>The server answered something that is not a list of rounds.</source>
        <translation>服务器的回答不是牌局列表。</translation>
    </message>
    <message>
        <source>No rounds yet: the rounds you play show here.</source>
        <translation>还没有牌局：你打过的牌局会列在这里。</translation>
    </message>
    <message>
        <source>Fetching the round...</source>
        <translation>正在读取这一局...</translation>
    </message>
    <message>
        <source>The server answered something that is not a round.</source>
        <translation>服务器的回答不是一局牌。</translation>
    </message>
    <message>
        <source>No room for a temporary file: the replay cannot start.</source>
        <translation>无法建立临时文件：回放不能开始。</translation>
    </message>
    <message>
        <source>The round could not be written to %1.</source>
        <translation>无法把这一局写入 %1。</translation>
    </message>
    <message>
        <source>The replay opens in the table window: Space pauses, the arrow keys step.</source>
        <translation>回放在牌桌窗口中打开：空格键暂停，方向键单步。</translation>
    </message>
    <message>
        <source>Save the round</source>
        <translation>保存牌局</translation>
    </message>
    <message>
        <source>Round records (*.json)</source>
        <translation>牌局记录 (*.json)</translation>
    </message>
    <message>
        <source>The round was saved to %1.</source>
        <translation>这一局已保存到 %1。</translation>
    </message>
    <message>
        <source>abandoned</source>
        <translation>已放弃</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::SeatClient</name>
    <message>
        <source>The server answered something that is not a seat.</source>
        <translation>服务器的回答不是座位。</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::TableListClient</name>
    <message>
        <source>The server answered something that is not a table list.</source>
        <translation>服务器的回答不是桌子列表。</translation>
    </message>
</context>
<context>
    <name>velmora::lobby::TablePanel</name>
    <message>
        <source>Refresh the tables</source>
        <translation>刷新列表</translation>
    </message>
    <message>
        <source>Sit at this table</source>
        <translation>坐到这一桌</translation>
    </message>
    <message>
        <source>Watch this table</source>
        <translation>旁观这一桌</translation>
    </message>
    <message>
        <source>Any protocol</source>
        <translation>所有玩法</translation>
    </message>
    <message>
        <source>Any level</source>
        <translation>所有难度</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>桌号</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>玩法</translation>
    </message>
    <message>
        <source>Bots&apos; level</source>
        <translation>机器人难度</translation>
    </message>
    <message>
        <source>Who sits there</source>
        <translation>座位</translation>
    </message>
    <message>
        <source>Round</source>
        <translation>牌局</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>显示：</translation>
    </message>
    <message>
        <source>No table is open yet: Play opens one.</source>
        <translation>还没有开着的桌子：点“开始游戏”开一桌。</translation>
    </message>
    <message>
        <source>Call the landlord</source>
        <translation>叫地主</translation>
    </message>
    <message>
        <source>Score bidding</source>
        <translation>叫分</translation>
    </message>
    <message>
        <source>Blind grab and doubling</source>
        <translation>闷抓加倍</translation>
    </message>
    <message>
        <source>Easy</source>
        <translation>简单</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>困难</translation>
    </message>
    <message>
        <source>free seats: %1</source>
        <translation>空位 %1</translation>
    </message>
    <message>
        <source>no seat free</source>
        <translation>无空位</translation>
    </message>
    <message>
        <source>players: %1, bots: %2; %3</source>
        <translation>玩家 %1，机器人 %2；%3</translation>
    </message>
    <message>
        <source>Asking for the tables...</source>
        <translation>正在读取桌子列表...</translation>
    </message>
    <message>
        <source>round running</source>
        <translation>正在打牌</translation>
    </message>
    <message>
        <source>waiting for players</source>
        <translation>等待玩家</translation>
    </message>
</context>
</TS>
