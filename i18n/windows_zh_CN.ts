<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutBox</name>
    <message>
        <source>Tools for TELVORA RS485 remote I/O modules.</source>
        <translation>用于 TELVORA RS485 远程 I/O 模块的工具。</translation>
    </message>
    <message>
        <source>Licence: MIT</source>
        <translation>许可证：MIT</translation>
    </message>
    <message>
        <source>Settings are kept in:</source>
        <translation>设置保存在：</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>关于 %1</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About %1...</source>
        <translation>关于 %1(&amp;A)...</translation>
    </message>
</context>
<context>
    <name>ByteFamily</name>
    <message>
        <source>P%1 direction</source>
        <translation>P%1 方向</translation>
    </message>
    <message>
        <source>P%1 power-on default</source>
        <translation>P%1 上电默认值</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1: %2 log lines were dropped</source>
        <translation>%1: 丢弃了 %2 行日志</translation>
    </message>
    <message>
        <source>%1: %2 log lines were not written: logging stopped at the first failed write</source>
        <translation>%1: %2 行日志未写入：日志在第一次写入失败时停止</translation>
    </message>
    <message>
        <source>no port is picked (give one with --port, for example --port ttyUSB0)</source>
        <translation>未选择端口（用 --port 指定，例如 --port ttyUSB0）</translation>
    </message>
    <message>
        <source>no bit rate is picked and none is remembered (give one with --rate, for example --rate 9600)</source>
        <translation>未选择波特率，也没有保存的波特率（用 --rate 指定，例如 --rate 9600）</translation>
    </message>
    <message>
        <source>--open: the port was not opened: %1.</source>
        <translation>--open: 端口未打开：%1。</translation>
    </message>
    <message>
        <source>Preselect serial port &lt;name&gt; (sim0, ttyUSB0, a /dev path, tcp://HOST:PORT or rfc2217://HOST:PORT for an Ethernet gateway).</source>
        <translation>预选串口 &lt;name&gt;（sim0、ttyUSB0、/dev 路径，以太网网关用 tcp://HOST:PORT 或 rfc2217://HOST:PORT）。</translation>
    </message>
    <message>
        <source>name</source>
        <comment>value of --port</comment>
        <translation>name</translation>
    </message>
    <message>
        <source>Preselect bit rate &lt;n&gt; (9600; any positive rate, e.g. 14400).</source>
        <translation>预选波特率 &lt;n&gt;（9600；任意正数波特率，例如 14400）。</translation>
    </message>
    <message>
        <source>Preselect module address &lt;nn&gt; (01-32).</source>
        <translation>预选模块地址 &lt;nn&gt;（01-32）。</translation>
    </message>
    <message>
        <source>Press Open once the window is shown.</source>
        <translation>窗口显示后按下 Open。</translation>
    </message>
    <message>
        <source>Append the traffic on the line to &lt;file&gt; as JSON lines.</source>
        <translation>将线路上的通信记录以 JSON 行追加到 &lt;file&gt;。</translation>
    </message>
    <message>
        <source>file</source>
        <comment>value of --log</comment>
        <translation>file</translation>
    </message>
    <message>
        <source>Show the window and messages in language &lt;code&gt;: %1 (default: the one chosen in Help &gt; Language, else the locale&apos;s).</source>
        <translation>以语言 &lt;code&gt; 显示窗口和消息：%1（默认：帮助 &gt; 语言中选择的语言，否则为系统区域设置的语言）。</translation>
    </message>
    <message>
        <source>code</source>
        <comment>value of --lang</comment>
        <translation>code</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos;.</source>
        <translation>%1: %2
请参阅 &apos;%1 --help&apos;。</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;.</source>
        <translation>意外的参数 &apos;%1&apos;。</translation>
    </message>
    <message>
        <source>--port needs a port name.</source>
        <translation>--port 需要端口名称。</translation>
    </message>
    <message>
        <source>--rate &apos;%1&apos; is not a positive whole bit rate (for example 9600).</source>
        <translation>--rate &apos;%1&apos; 不是正整数波特率（例如 9600）。</translation>
    </message>
    <message>
        <source>--id &apos;%1&apos; is not a module address from 01 to 32.</source>
        <translation>--id &apos;%1&apos; 不是 01 到 32 之间的模块地址。</translation>
    </message>
    <message>
        <source>--log needs a file name.</source>
        <translation>--log 需要文件名。</translation>
    </message>
    <message>
        <source>--lang &apos;%1&apos; is not a language of this program (%2).</source>
        <translation>--lang &apos;%1&apos; 不是本程序支持的语言（%2）。</translation>
    </message>
    <message>
        <source>Monitor of a TELVORA RS485 remote I/O module.</source>
        <translation>TELVORA RS485 远程 I/O 模块监视程序。</translation>
    </message>
    <message>
        <source>Setup of a TELVORA RS485 remote I/O module (in setup mode, 9600 bit/s).</source>
        <translation>TELVORA RS485 远程 I/O 模块配置程序（设置模式，9600 bit/s）。</translation>
    </message>
</context>
<context>
    <name>FileMenu</name>
    <message>
        <source>Module configurations (*.json);;All files (*)</source>
        <translation>模块配置 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <source>&amp;Load configuration...</source>
        <translation>加载配置(&amp;L)...</translation>
    </message>
    <message>
        <source>&amp;Save configuration as...</source>
        <translation>配置另存为(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Compare with module...</source>
        <translation>与模块比较(&amp;C)...</translation>
    </message>
    <message>
        <source>Load configuration</source>
        <translation>加载配置</translation>
    </message>
    <message>
        <source>The window is busy with the module; nothing was loaded.</source>
        <translation>窗口正在与模块通信；未加载任何内容。</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>未保存任何内容。</translation>
    </message>
    <message>
        <source>Save configuration as</source>
        <translation>配置另存为</translation>
    </message>
    <message>
        <source>Compare with module</source>
        <translation>与模块比较</translation>
    </message>
    <message>
        <source>The module holds the configuration of %1.</source>
        <translation>模块中的配置与 %1 相同。</translation>
    </message>
    <message>
        <source>The module differs from %1 in: %2.</source>
        <translation>模块与 %1 的不同之处：%2。</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>不同</translation>
    </message>
</context>
<context>
    <name>LedShape</name>
    <message>
        <source>lit lime</source>
        <comment>an LED&apos;s state</comment>
        <translation>亮（绿色）</translation>
    </message>
    <message>
        <source>lit red</source>
        <comment>an LED&apos;s state</comment>
        <translation>亮（红色）</translation>
    </message>
    <message>
        <source>black</source>
        <comment>an LED&apos;s state</comment>
        <translation>黑色</translation>
    </message>
    <message>
        <source>unlit</source>
        <comment>an LED&apos;s state</comment>
        <translation>熄灭</translation>
    </message>
</context>
<context>
    <name>telvora::DeviceLink</name>
    <message>
        <source>%1: the adapter echoes what is sent</source>
        <translation>%1: 适配器回显所发送的内容</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::CheckoutWindow</name>
    <message>
        <source>Checkout - %1</source>
        <translation>调试检查 - %1</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt;: %2 on %3 at %4 bit/s%5</source>
        <translation>&lt;b&gt;%1&lt;/b&gt;：%2，端口 %3，%4 bit/s%5</translation>
    </message>
    <message>
        <source>&amp;Operator:</source>
        <translation>技术员(&amp;O)：</translation>
    </message>
    <message>
        <source>Letter</source>
        <comment>paper size</comment>
        <translation>Letter</translation>
    </message>
    <message>
        <source>&amp;Report paper:</source>
        <translation>报告纸张(&amp;R)：</translation>
    </message>
    <message>
        <source>%v of %m points</source>
        <translation>%v / %m 个点</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>点</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>位号</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>说明</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>预期</translation>
    </message>
    <message>
        <source>Observed</source>
        <translation>实测</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>&amp;Note:</source>
        <translation>备注(&amp;N)：</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>开始(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Pass</source>
        <translation>通过(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Fail</source>
        <translation>未通过(&amp;F)</translation>
    </message>
    <message>
        <source>S&amp;kip</source>
        <translation>跳过(&amp;K)</translation>
    </message>
    <message>
        <source>Pa&amp;use</source>
        <translation>暂停(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation>中止(&amp;A)</translation>
    </message>
    <message>
        <source>Start reads the module and compares it with the site file.</source>
        <translation>“开始”读取模块并与站点文件比较。</translation>
    </message>
    <message>
        <source>A checkout started %1 by %2 has %3 points recorded: Start resumes it.</source>
        <translation>%2 于 %1 开始的调试检查已记录 %3 个点：“开始”将继续该检查。</translation>
    </message>
    <message>
        <source>The checkout saved here is not resumed (%1); its records stay. Start begins a new one.</source>
        <translation>此处保存的调试检查不会继续（%1）；其记录保留。“开始”将开始新的检查。</translation>
    </message>
    <message>
        <source>%1 not reached: %2</source>
        <translation>无法连接 %1：%2</translation>
    </message>
    <message>
        <source>Reading the module...</source>
        <translation>正在读取模块...</translation>
    </message>
    <message>
        <source>BIOS %1 %2, status %3. </source>
        <translation>BIOS %1 %2，状态 %3。</translation>
    </message>
    <message>
        <source>Directions as in the site file.</source>
        <translation>方向与站点文件一致。</translation>
    </message>
    <message>
        <source>Differences to the site file (these points fail without being switched):</source>
        <translation>与站点文件的差异（这些点不经切换即判为未通过）：</translation>
    </message>
    <message>
        <source>Start switches the first point.</source>
        <translation>“开始”切换第一个点。</translation>
    </message>
    <message>
        <source>Output %1%2 is at %3: did its field device act?</source>
        <translation>输出 %1%2 为 %3：现场设备是否动作？</translation>
    </message>
    <message>
        <source>Actuate the field device of input %1%2 and release it.</source>
        <translation>请操作输入 %1%2 的现场设备，然后松开。</translation>
    </message>
    <message>
        <source>Wiring fault: %1</source>
        <translation>接线故障：%1</translation>
    </message>
    <message>
        <source>The checkout is finished.</source>
        <translation>调试检查已完成。</translation>
    </message>
    <message>
        <source>The checkout was aborted.</source>
        <translation>调试检查已中止。</translation>
    </message>
    <message>
        <source>%1 passed, %2 failed, %3 skipped, %4 wiring faults.
Evidence: %5 (SHA-256 %6)
Report: %7</source>
        <translation>%1 个通过，%2 个未通过，%3 个跳过，%4 个接线故障。
记录：%5（SHA-256 %6）
报告：%7</translation>
    </message>
    <message>
        <source>The records could not be written.</source>
        <translation>无法写入记录。</translation>
    </message>
    <message>
        <source>Paused: Start resumes where it stopped.</source>
        <translation>已暂停：“开始”将从停止处继续。</translation>
    </message>
    <message>
        <source>The site&apos;s checkout is over.</source>
        <translation>站点的调试检查已结束。</translation>
    </message>
    <message>
        <source>Site report: %1</source>
        <translation>站点报告：%1</translation>
    </message>
    <message>
        <source>Checkout - %1 - module %2 of %3</source>
        <translation>调试检查 - %1 - 模块 %2 / %3</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt;: %2 on %3 at %4 bit/s%5 (module %6 of %7)</source>
        <translation>&lt;b&gt;%1&lt;/b&gt;：%2，端口 %3，%4 bit/s%5（模块 %6 / %7）</translation>
    </message>
    <message>
        <source>%1: checked already (%2).</source>
        <translation>%1: 已检查（%2）。</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::Monitor</name>
    <message>
        <source>%1 is back; polling again.</source>
        <translation>%1 已恢复；重新开始轮询。</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::ScanDialog</name>
    <message>
        <source>Scan bus</source>
        <translation>扫描总线</translation>
    </message>
    <message>
        <source>Bit rates</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>The current rate: probed first</source>
        <translation>当前波特率：优先探测</translation>
    </message>
    <message>
        <source>%1 bit/s, the current rate, is probed first.</source>
        <translation>当前波特率 %1 bit/s 将优先探测。</translation>
    </message>
    <message>
        <source>from</source>
        <comment>addresses from ... to ...</comment>
        <translation>从</translation>
    </message>
    <message>
        <source>to</source>
        <comment>addresses from ... to ...</comment>
        <translation>到</translation>
    </message>
    <message>
        <source>How long a module may take to start its reply. Raise it for a slow adapter, gateway or module.</source>
        <translation>模块开始应答前允许等待的时间。适配器、网关或模块较慢时请调高。</translation>
    </message>
    <message>
        <source>for a reply to start</source>
        <translation>等待应答开始</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Addresses:</source>
        <translation>地址：</translation>
    </message>
    <message>
        <source>Patience:</source>
        <translation>等待时间：</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Double-click a module to use its rate and address.</source>
        <translation>双击模块以使用其波特率和地址。</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>BIOS name</source>
        <translation>BIOS 名称</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Scanning at %1 bit/s...%2</source>
        <translation>正在以 %1 bit/s 扫描...%2</translation>
    </message>
    <message>
        <source>Choose a port.</source>
        <translation>请选择端口。</translation>
    </message>
    <message>
        <source>Choose at least one bit rate.</source>
        <translation>请至少选择一个波特率。</translation>
    </message>
    <message>
        <source> (a raw TCP gateway keeps its own rate: %1 bit/s only)</source>
        <translation>（原始 TCP 网关保持自身波特率：仅 %1 bit/s）</translation>
    </message>
    <message>
        <source>A module in setup mode</source>
        <translation>处于设置模式的模块</translation>
    </message>
    <message>
        <source>Answers the setup program only; move its jumper to use it here</source>
        <translation>只应答设置程序；请移动其跳线后在此使用</translation>
    </message>
    <message>
        <source>No module answered.</source>
        <translation>没有模块应答。</translation>
    </message>
    <message>
        <source>One module answered. Double-click a module to use its rate and address.</source>
        <translation>有 1 个模块应答。双击模块以使用其波特率和地址。</translation>
    </message>
    <message>
        <source>%1 modules answered. Double-click a module to use its rate and address.</source>
        <translation>有 %1 个模块应答。双击模块以使用其波特率和地址。</translation>
    </message>
    <message>
        <source>Scan cancelled.</source>
        <translation>扫描已取消。</translation>
    </message>
    <message>
        <source> The gateway refuses %1 bit/s: not scanned.</source>
        <translation>网关拒绝 %1 bit/s：未扫描。</translation>
    </message>
    <message>
        <source>Scan bus...</source>
        <translation>扫描总线(&amp;S)...</translation>
    </message>
    <message>
        <source>Find the modules on a port: their addresses and bit rates</source>
        <translation>查找端口上的模块：其地址和波特率</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::SiteNames</name>
    <message>
        <source> (output)</source>
        <translation>（输出）</translation>
    </message>
    <message>
        <source> (input)</source>
        <translation>（输入）</translation>
    </message>
    <message>
        <source>Differs from the site file: an output on the module</source>
        <translation>与站点文件不同：模块上为输出</translation>
    </message>
    <message>
        <source>Differs from the site file: an input on the module</source>
        <translation>与站点文件不同：模块上为输入</translation>
    </message>
    <message>
        <source>LED %1 %2</source>
        <translation>LED %1 %2</translation>
    </message>
    <message>
        <source>LED %1</source>
        <translation>LED %1</translation>
    </message>
    <message>
        <source>Line %1 %2</source>
        <translation>线路 %1 %2</translation>
    </message>
    <message>
        <source>Line %1</source>
        <translation>线路 %1</translation>
    </message>
    <message>
        <source>Open &amp;site...</source>
        <translation>打开站点(&amp;S)...</translation>
    </message>
    <message>
        <source>Name the lines from a site file</source>
        <translation>从站点文件为线路命名</translation>
    </message>
    <message>
        <source>&amp;Checkout...</source>
        <translation>调试检查(&amp;C)...</translation>
    </message>
    <message>
        <source>Check every named line of the module end to end, with a record</source>
        <translation>端到端检查模块的每条已命名线路，并生成记录</translation>
    </message>
    <message>
        <source>Checkout of all &amp;modules...</source>
        <translation>检查所有模块(&amp;M)...</translation>
    </message>
    <message>
        <source>Check every module of the site file in turn, with a record for the site</source>
        <translation>依次检查站点文件中的每个模块，并生成站点记录</translation>
    </message>
    <message>
        <source>Open site file</source>
        <translation>打开站点文件</translation>
    </message>
    <message>
        <source>Site files (*.json);;All files (*)</source>
        <translation>站点文件 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Checkout</source>
        <translation>调试检查</translation>
    </message>
    <message>
        <source>The site file has no module %1.</source>
        <translation>站点文件中没有模块 %1。</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::TMainForm</name>
    <message>
        <source>Legend %1</source>
        <translation>图例 %1</translation>
    </message>
    <message>
        <source>LED %1</source>
        <translation>LED %1</translation>
    </message>
    <message>
        <source>Line %1</source>
        <translation>线路 %1</translation>
    </message>
    <message>
        <source>Switches output line %1 of port %2</source>
        <translation>切换端口 %2 的输出线路 %1</translation>
    </message>
    <message>
        <source>Heartbeat</source>
        <translation>心跳</translation>
    </message>
    <message>
        <source>Heartbeat LED %1</source>
        <translation>心跳 LED %1</translation>
    </message>
    <message>
        <source>All outputs</source>
        <translation>所有输出</translation>
    </message>
</context>
<context>
    <name>telvora::setup::SetupModel</name>
    <message>
        <source>The Remote ID Code is empty.</source>
        <translation>Remote ID Code 为空。</translation>
    </message>
    <message>
        <source>No Remote Baudrate is selected.</source>
        <translation>未选择 Remote Baudrate。</translation>
    </message>
    <message>
        <source>READ CONFIG reads the configuration from the module; or enter the ID code as two hexadecimal digits and choose the baud rate from the list.</source>
        <translation>READ CONFIG 从模块读取配置；或者以两位十六进制数字输入 ID 代码，并从列表中选择波特率。</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>未写入任何内容。</translation>
    </message>
    <message>
        <source>%1: written %2, read back %3</source>
        <translation>%1: 写入 %2，读回 %3</translation>
    </message>
    <message>
        <source>The module holds other values than SAVE CONFIG wrote:</source>
        <translation>模块中的值与 SAVE CONFIG 写入的值不同：</translation>
    </message>
    <message>
        <source>The %1 box holds no byte.</source>
        <translation>%1 框中没有字节。</translation>
    </message>
    <message>
        <source>The window is busy with the module; try again when it has finished.</source>
        <translation>窗口正在与模块通信；请在完成后重试。</translation>
    </message>
    <message>
        <source>No module is connected: open the port first.</source>
        <translation>未连接模块：请先打开端口。</translation>
    </message>
    <message>
        <source>The module did not answer READ CONFIG for every register.</source>
        <translation>模块未对 READ CONFIG 的每个寄存器作出应答。</translation>
    </message>
    <message>
        <source>The module&apos;s configuration is incomplete:</source>
        <translation>模块的配置不完整：</translation>
    </message>
</context>
<context>
    <name>telvora::setup::TMainForm</name>
    <message>
        <source>%1 bit %2</source>
        <translation>%1 位 %2</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 字节</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::LineSettingsDialog</name>
    <message>
        <source>off: the adapter switches direction by itself</source>
        <translation>off：适配器自行切换方向</translation>
    </message>
    <message>
        <source>kernel: the driver&apos;s RS485 mode</source>
        <translation>kernel：驱动程序的 RS485 模式</translation>
    </message>
    <message>
        <source>rts: this program switches RTS around each command</source>
        <translation>rts：本程序在每条命令前后切换 RTS</translation>
    </message>
    <message>
        <source>auto: recognised when it comes</source>
        <translation>auto：出现时自动识别</translation>
    </message>
    <message>
        <source>on: every command&apos;s echo is expected</source>
        <translation>on：每条命令都应有回显</translation>
    </message>
    <message>
        <source>off: the line does not echo</source>
        <translation>off：线路没有回显</translation>
    </message>
    <message>
        <source>Line settings</source>
        <translation>线路设置</translation>
    </message>
    <message>
        <source>RS485 levels and delays</source>
        <translation>RS485 电平和延迟</translation>
    </message>
    <message>
        <source>RTS &amp;high while sending</source>
        <translation>发送时 RTS 为高电平(&amp;H)</translation>
    </message>
    <message>
        <source>RTS h&amp;igh after sending</source>
        <translation>发送后 RTS 为高电平(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Receive while sending (the line echoes)</source>
        <translation>发送时接收(&amp;R)（线路有回显）</translation>
    </message>
    <message>
        <source>Delay &amp;before sending:</source>
        <translation>发送前延迟(&amp;B)：</translation>
    </message>
    <message>
        <source>Delay &amp;after sending:</source>
        <translation>发送后延迟(&amp;A)：</translation>
    </message>
    <message>
        <source>no port picked</source>
        <translation>未选择端口</translation>
    </message>
    <message>
        <source>asked while the port is open</source>
        <translation>端口打开时查询</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>RS485 &amp;direction:</source>
        <translation>RS485 方向(&amp;D)：</translation>
    </message>
    <message>
        <source>&amp;Echo:</source>
        <translation>回显(&amp;E)：</translation>
    </message>
    <message>
        <source>Driver:</source>
        <translation>驱动程序：</translation>
    </message>
    <message>
        <source>The settings apply from the next Open of this port.</source>
        <translation>设置将在下次打开此端口时生效。</translation>
    </message>
    <message>
        <source>&amp;Line settings...</source>
        <translation>线路设置(&amp;L)...</translation>
    </message>
    <message>
        <source>RS485 direction, the adapter&apos;s echo and the guard time of the picked port</source>
        <translation>所选端口的 RS485 方向、适配器回显和保护时间</translation>
    </message>
    <message>
        <source>Line settings of %1 changed: they apply from its next Open</source>
        <translation>%1 的线路设置已更改：将在下次打开时生效</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::LinkStatusBar</name>
    <message>
        <source>Replies %1 · Time-outs %2 · Dropped %3 bytes · Latency median %4, p99 %5</source>
        <translation>应答 %1 · 超时 %2 · 丢弃 %3 字节 · 延迟中位数 %4，p99 %5</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::NetworkPortDialog</name>
    <message>
        <source>Add network port</source>
        <translation>添加网络端口</translation>
    </message>
    <message>
        <source>Raw TCP (the gateway&apos;s TCP server mode)</source>
        <translation>原始 TCP（网关的 TCP 服务器模式）</translation>
    </message>
    <message>
        <source>RFC 2217 (Telnet COM port control)</source>
        <translation>RFC 2217（Telnet COM 端口控制）</translation>
    </message>
    <message>
        <source>192.168.1.20 or gateway name</source>
        <translation>192.168.1.20 或网关名称</translation>
    </message>
    <message>
        <source>The gateway is checked by connecting once.</source>
        <translation>将通过连接一次来检查网关。</translation>
    </message>
    <message>
        <source>Kind:</source>
        <translation>类型：</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>主机：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Check and add</source>
        <translation>检查并添加</translation>
    </message>
    <message>
        <source>Type the gateway&apos;s host name or address.</source>
        <translation>请输入网关的主机名或地址。</translation>
    </message>
    <message>
        <source>%1 answered (%2).</source>
        <translation>%1 已应答（%2）。</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>正在连接 %1...</translation>
    </message>
    <message>
        <source>Add network port...</source>
        <translation>添加网络端口(&amp;N)...</translation>
    </message>
    <message>
        <source>A serial line behind an Ethernet gateway (raw TCP or RFC 2217)</source>
        <translation>以太网网关后的串行线路（原始 TCP 或 RFC 2217）</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::ProgramWindow</name>
    <message>
        <source>&amp;Port</source>
        <translation>端口(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Reconnect automatically</source>
        <translation>自动重新连接(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>系统默认</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>The language changes when the program is started again.</source>
        <translation>语言将在程序下次启动时更改。</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Save session &amp;log...</source>
        <translation>保存会话日志(&amp;L)...</translation>
    </message>
    <message>
        <source>Save session log</source>
        <translation>保存会话日志</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>查看(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Traffic</source>
        <translation>通信记录(&amp;T)</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::TrafficModel</name>
    <message>
        <source>sent</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>received</source>
        <translation>接收</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>time-out</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>丢弃</translation>
    </message>
    <message>
        <source>echo</source>
        <translation>回显</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>时间 (s)</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>含义</translation>
    </message>
    <message>
        <source>Latency (ms)</source>
        <translation>延迟 (ms)</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::TrafficWindow</name>
    <message>
        <source>&amp;Frames</source>
        <translation>帧(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Time-outs</source>
        <translation>超时(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Dropped</source>
        <translation>丢弃(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Echoes</source>
        <translation>回显(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>导出(&amp;E)...</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>清除(&amp;L)</translation>
    </message>
    <message>
        <source>Traffic - %1</source>
        <translation>通信记录 - %1</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>显示：</translation>
    </message>
    <message>
        <source>F&amp;ind:</source>
        <translation>查找(&amp;I)：</translation>
    </message>
    <message>
        <source>text in the frame or its meaning</source>
        <translation>帧中的文本或其含义</translation>
    </message>
    <message>
        <source>Save the rows shown: JSON lines (*.jsonl) or CSV (*.csv)</source>
        <translation>保存显示的行：JSON 行 (*.jsonl) 或 CSV (*.csv)</translation>
    </message>
    <message>
        <source>Forget the traffic recorded so far</source>
        <translation>清除目前已记录的通信</translation>
    </message>
    <message>
        <source>%1 of %2 rows</source>
        <translation>%1 / %2 行</translation>
    </message>
    <message>
        <source> · paused</source>
        <translation> · 已暂停</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>暂停(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Follow</source>
        <translation>跟随(&amp;F)</translation>
    </message>
    <message>
        <source>Following the newest row; stop here</source>
        <translation>正在跟随最新行；在此停止</translation>
    </message>
    <message>
        <source>Paused: new rows still arrive below; follow them again</source>
        <translation>已暂停：新行仍在下方到达；再次跟随</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 行</translation>
    </message>
    <message>
        <source>JSON lines (*.jsonl);;CSV (*.csv);;All files (*)</source>
        <translation>JSON 行 (*.jsonl);;CSV (*.csv);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Export traffic</source>
        <translation>导出通信记录</translation>
    </message>
</context>
</TS>
