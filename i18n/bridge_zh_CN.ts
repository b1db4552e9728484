<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BridgeMain</name>
    <message>
        <source>Bridges the TELVORA modules of one RS485 bus to an MQTT broker: retained state per module
and line, switch commands on &lt;prefix&gt;/&lt;id&gt;/line/NN/set and &lt;prefix&gt;/&lt;id&gt;/all/set,
availability with a last will, Home Assistant discovery.

The bus is named by the configuration file&apos;s base name (hall-a.json: hall-a).
Stops on SIGTERM or SIGINT after publishing its state as offline.

Exit status: 0 stopped, 2 bad usage or a bad configuration.</source>
        <translation>将一条 RS485 总线上的 TELVORA 模块接入 MQTT 代理服务器：按模块和线路保留状态消息，
在 &lt;prefix&gt;/&lt;id&gt;/line/NN/set 和 &lt;prefix&gt;/&lt;id&gt;/all/set 上接收开关命令，
以遗嘱消息报告可用性，支持 Home Assistant 自动发现。

总线以配置文件的基本名命名（hall-a.json：hall-a）。
收到 SIGTERM 或 SIGINT 时，先将状态发布为 offline，然后退出。

退出状态：0 已停止，2 用法错误或配置错误。</translation>
    </message>
    <message>
        <source>This help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>The program&apos;s version.</source>
        <translation>显示程序版本。</translation>
    </message>
    <message>
        <source>The bus&apos;s configuration (JSON, format telvora-bridge-config).</source>
        <translation>总线的配置文件（JSON，格式 telvora-bridge-config）。</translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation>消息语言：%1（默认：系统区域设置的语言）。</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>请尝试 &apos;%1 --help&apos;。</translation>
    </message>
    <message>
        <source>Usage: %1 --config FILE</source>
        <translation>用法：%1 --config FILE</translation>
    </message>
    <message>
        <source>needs --config FILE and nothing else</source>
        <translation>需要 --config FILE，且不接受其他参数</translation>
    </message>
    <message numerus="yes">
        <source>pollMs: %1 ms is faster than the line allows for %n module(s) at their rates; polling every %2 ms</source>
        <translation>
            <numerusform>pollMs: %1 ms 快于线路在 %n 个模块的波特率下所能承受的速度；改为每 %2 ms 轮询一次</numerusform>
        </translation>
    </message>
    <message>
        <source>broker.caFile: %1 is not a readable file</source>
        <translation>broker.caFile: %1 不是可读的文件</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告：%1</translation>
    </message>
    <message>
        <source>stopping</source>
        <translation>正在停止</translation>
    </message>
    <message>
        <source>broker %1:%2, topics under %3</source>
        <translation>代理服务器 %1:%2，主题位于 %3 下</translation>
    </message>
    <message>
        <source>Modbus TCP on %1</source>
        <translation>Modbus TCP 位于 %1</translation>
    </message>
    <message>
        <source>web on %1 (read-only)</source>
        <translation>Web 界面位于 %1（只读）</translation>
    </message>
    <message>
        <source>web on %1</source>
        <translation>Web 界面位于 %1</translation>
    </message>
    <message numerus="yes">
        <source>bus %1 on %2, %n module(s), polling every %3 ms, %4</source>
        <translation>
            <numerusform>总线 %1 位于 %2，%n 个模块，每 %3 ms 轮询一次，%4</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
</context>
<context>
    <name>BridgeText</name>
    <message>
        <source>connected to the broker</source>
        <translation>已连接到代理服务器</translation>
    </message>
    <message>
        <source>broker: %1</source>
        <translation>代理服务器：%1</translation>
    </message>
    <message>
        <source>%1: a retained command is ignored</source>
        <translation>%1: 忽略保留的命令</translation>
    </message>
    <message>
        <source>%1: ignored, %2</source>
        <translation>%1: 已忽略，%2</translation>
    </message>
    <message>
        <source>more than %1 distinct commands ignored within a minute; the rest of them are not reported</source>
        <translation>一分钟内忽略了超过 %1 条不同的命令；其余的不再报告</translation>
    </message>
</context>
<context>
    <name>BusText</name>
    <message>
        <source>module &quot;%1&quot;: %2</source>
        <translation>模块 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>give ID[@RATE], for example 05 or 17@19200</source>
        <translation>请给出 ID[@RATE]，例如 05 或 17@19200</translation>
    </message>
    <message>
        <source>the ID is 01-32</source>
        <translation>ID 为 01-32</translation>
    </message>
    <message>
        <source>the rate is one of %1</source>
        <translation>波特率须为 %1 之一</translation>
    </message>
    <message>
        <source>module ID %1 is given twice; every module on a line needs its own</source>
        <translation>模块 ID %1 出现了两次；线路上每个模块都需要自己的 ID</translation>
    </message>
</context>
<context>
    <name>ConfigText</name>
    <message>
        <source>%1 is not a topic prefix (levels without +, #, empty levels or a leading $ or /)</source>
        <translation>%1 不是主题前缀（各级不得含 +、#，不得有空级，不得以 $ 或 / 开头）</translation>
    </message>
    <message>
        <source>%1 is not a topic prefix: it %2</source>
        <translation>%1 不是主题前缀：它%2</translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation>%1 不是数组</translation>
    </message>
    <message>
        <source>names no module</source>
        <translation>未列出任何模块</translation>
    </message>
    <message>
        <source>%1 modules; a line has at most %2</source>
        <translation>%1 个模块；一条线路最多 %2 个</translation>
    </message>
    <message>
        <source>%1 is not an address &quot;01&quot;..&quot;32&quot;</source>
        <translation>%1 不是地址 &quot;01&quot;..&quot;32&quot;</translation>
    </message>
    <message>
        <source>%1 is named twice</source>
        <translation>%1 重复出现</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 不是 %2 之一</translation>
    </message>
    <message>
        <source>is empty</source>
        <translation>为空</translation>
    </message>
    <message>
        <source>a password is never kept in the configuration; name a file that holds it in broker.passwordFile</source>
        <translation>配置中不保存密码；请在 broker.passwordFile 中指定存放密码的文件</translation>
    </message>
    <message>
        <source>%1 is not a TCP port 1..65535 (out of range)</source>
        <translation>%1 不是 TCP 端口 1..65535（超出范围）</translation>
    </message>
    <message>
        <source>%1 is not a client id</source>
        <translation>%1 不是客户端 ID</translation>
    </message>
    <message>
        <source>%1 is not a client id: it %2</source>
        <translation>%1 不是客户端 ID：它%2</translation>
    </message>
    <message>
        <source>needs broker.user</source>
        <translation>需要 broker.user</translation>
    </message>
    <message>
        <source>%1 is not %2..%3 (out of range)</source>
        <translation>%1 不在 %2..%3 之间（超出范围）</translation>
    </message>
    <message>
        <source>a token is never kept in the configuration; name a file that holds it in http.tokenFile</source>
        <translation>配置中不保存令牌；请在 http.tokenFile 中指定存放令牌的文件</translation>
    </message>
    <message>
        <source>is missing: HTTPS needs both http.certFile and http.keyFile</source>
        <translation>缺失：HTTPS 需要同时提供 http.certFile 和 http.keyFile</translation>
    </message>
    <message>
        <source>missing (off, kernel or rts)</source>
        <translation>缺失（off、kernel 或 rts）</translation>
    </message>
    <message>
        <source>%1 is not 0..%2 ms (out of range)</source>
        <translation>%1 不在 0..%2 ms 之间（超出范围）</translation>
    </message>
    <message>
        <source>not JSON (%1 at byte %2)</source>
        <translation>不是 JSON（第 %2 字节处：%1）</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>不是 JSON 对象</translation>
    </message>
    <message>
        <source>%1 is not &quot;%2&quot;</source>
        <translation>%1 不是 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 is newer than this program reads (%2)</source>
        <translation>%1 比本程序能读取的版本（%2）更新</translation>
    </message>
    <message>
        <source>%1 is not a version</source>
        <translation>%1 不是版本号</translation>
    </message>
    <message>
        <source>%1 is not 1..%2 ms (out of range)</source>
        <translation>%1 不在 1..%2 ms 之间（超出范围）</translation>
    </message>
    <message>
        <source>%1 is not %2..%3 ms (out of range)</source>
        <translation>%1 不在 %2..%3 ms 之间（超出范围）</translation>
    </message>
    <message>
        <source>%1 is not a bus id (1 to %2 letters, digits, &apos;_&apos; or &apos;-&apos;)</source>
        <translation>%1 不是总线 ID（1 到 %2 个字母、数字、&apos;_&apos; 或 &apos;-&apos;）</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>a %1 file</source>
        <translation>%1文件</translation>
    </message>
    <message>
        <source>holds no %1</source>
        <translation>不含%1</translation>
    </message>
    <message>
        <source>%1: %2 can be read by every user of this machine; make it readable by the bridge&apos;s user only (chmod 600)</source>
        <translation>%1: %2 可被本机的所有用户读取；请将其设为仅网桥的用户可读（chmod 600）</translation>
    </message>
</context>
<context>
    <name>ControlText</name>
    <message>
        <source>module ID COMMAND     apply COMMAND to the module with that ID code (else the first)
mode run|setup        answer the monitor (run) or the register protocol (setup)
input LINE 0|1        input level of line 1-40
input PORT HH         input levels of P0 P1 P2 P4 P5 as two hex digits
demo on|off [MS]      walk a low level across the input lines
loopback OUT IN       input IN follows output OUT (IN 0 removes; loopback off)
reset                 power on again: outputs take their power-on defaults
address NN            store the ID code for run-mode address 01-32
id-code HH            store any ID code (outside 01-32: no monitor address)
silent on|off         hear and answer nothing
delay MS              start every reply MS ms late (0 = off)
drop N                lose every N-th reply (0 = off)
noise on|off|HEX      bytes sent before each reply (HEX: your own bytes)
split N[:GAPMS]       send replies in N pieces, GAPMS apart (0 = off)
wrong-address on|off  replies carry another target field
stray-cr on|off       an extra CR after each reply
pace off|auto|RATE    wire timing of the line: off, the program&apos;s rate, or RATE bit/s
echo on|off           the line hands back every byte the program sends
status                show the line, the modules and their switches
help                  this list
quit                  end the simulator</source>
        <translation>module ID COMMAND     将 COMMAND 应用于具有该 ID 码的模块（否则为第一个模块）
mode run|setup        应答监控协议（run）或寄存器协议（setup）
input LINE 0|1        线路 1-40 的输入电平
input PORT HH         P0 P1 P2 P4 P5 的输入电平，两位十六进制数
demo on|off [MS]      让一个低电平在各输入线路上依次移动
loopback OUT IN       输入 IN 跟随输出 OUT（IN 为 0 则删除；loopback off）
reset                 重新上电：输出恢复上电默认值
address NN            为运行模式地址 01-32 保存 ID 码
id-code HH            保存任意 ID 码（01-32 以外：无监控地址）
silent on|off         不接收也不应答
delay MS              每个应答推迟 MS ms 开始（0 = 关闭）
drop N                丢弃每第 N 个应答（0 = 关闭）
noise on|off|HEX      每个应答前发送的字节（HEX：自定义字节）
split N[:GAPMS]       将应答分 N 段发送，间隔 GAPMS（0 = 关闭）
wrong-address on|off  应答带有其他目标字段
stray-cr on|off       每个应答后多发一个 CR
pace off|auto|RATE    线路时序：关闭、程序的波特率或 RATE bit/s
echo on|off           线路回显程序发送的每个字节
status                显示线路、模块及其开关
help                  本列表
quit                  退出模拟器</translation>
    </message>
    <message>
        <source>auto (the line&apos;s rate)</source>
        <translation>auto（线路的波特率）</translation>
    </message>
    <message>
        <source>no program on the line</source>
        <translation>线路上没有程序</translation>
    </message>
    <message>
        <source>the program talks at %1 bit/s</source>
        <translation>程序以 %1 bit/s 通信</translation>
    </message>
    <message>
        <source>the program talks at a rate no module uses</source>
        <translation>程序使用的波特率没有任何模块在用</translation>
    </message>
    <message>
        <source>line: %1, pace %2, echo %3</source>
        <translation>线路：%1，pace %2，echo %3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>module %1 of %2: mode %3, address %4, ID code %5, baud rate %6, listens at %7 bit/s</source>
        <translation>模块 %1/%2: 模式 %3，地址 %4，ID 码 %5，波特率 %6，以 %7 bit/s 监听</translation>
    </message>
    <message>
        <source>ports           P0 P1 P2 P4 P5</source>
        <translation>端口            P0 P1 P2 P4 P5</translation>
    </message>
    <message>
        <source>direction       %1</source>
        <translation>方向            %1</translation>
    </message>
    <message>
        <source>power-on        %1</source>
        <translation>上电默认值      %1</translation>
    </message>
    <message>
        <source>output latch    %1</source>
        <translation>输出锁存        %1</translation>
    </message>
    <message>
        <source>input level     %1</source>
        <translation>输入电平        %1</translation>
    </message>
    <message>
        <source>demo %1, commands dropped while busy %2</source>
        <translation>demo %1，忙时丢弃的命令 %2</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>pace auto: the rate the program sets on the line</source>
        <translation>pace auto：程序在线路上设置的波特率</translation>
    </message>
    <message>
        <source>no module with ID code %1 on the line (%2)</source>
        <translation>线路上没有 ID 码为 %1 的模块（%2）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is for the whole line, not for one module</source>
        <translation>&quot;%1&quot; 作用于整条线路，而非单个模块</translation>
    </message>
    <message>
        <source>the module with ID code %1 is in setup mode; one module at a time has its set-up jumper</source>
        <translation>ID 码为 %1 的模块处于设置模式；同一时间只能有一个模块插着设置跳线</translation>
    </message>
    <message>
        <source>setup mode: answering the register protocol at %1 bit/s</source>
        <translation>设置模式：以 %1 bit/s 应答寄存器协议</translation>
    </message>
    <message>
        <source>run mode: ID code %1 gives no address, no monitor frame is answered</source>
        <translation>运行模式：ID 码 %1 不对应任何地址，不应答任何监控帧</translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation>运行模式，地址 %1</translation>
    </message>
    <message>
        <source>outputs at their power-on defaults</source>
        <translation>输出已恢复上电默认值</translation>
    </message>
    <message>
        <source>no loopbacks</source>
        <translation>无回路</translation>
    </message>
    <message>
        <source>another module on the line has ID code %1</source>
        <translation>线路上另一个模块的 ID 码为 %1</translation>
    </message>
    <message>
        <source>ID code %1, run-mode address %2</source>
        <translation>ID 码 %1，运行模式地址 %2</translation>
    </message>
    <message>
        <source>dropping every reply number %1, %2, ...</source>
        <translation>丢弃第 %1、%2……个应答</translation>
    </message>
    <message>
        <source>split into %1 pieces, %2 ms apart</source>
        <translation>分为 %1 段，间隔 %2 ms</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; &quot;help&quot; lists them</source>
        <translation>未知命令 &quot;%1&quot;；&quot;help&quot; 列出所有命令</translation>
    </message>
</context>
<context>
    <name>FileText</name>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 大于 %2 字节</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file</source>
        <translation>%1 是%2，不是普通文件</translation>
    </message>
    <message>
        <source>%1: the folder %2 does not exist</source>
        <translation>%1: 文件夹 %2 不存在</translation>
    </message>
    <message>
        <source>%1 is a link to %2, which does not exist</source>
        <translation>%1 是指向 %2 的链接，而后者不存在</translation>
    </message>
    <message>
        <source>%1 is a loop of links</source>
        <translation>%1 是循环链接</translation>
    </message>
</context>
<context>
    <name>ListenText</name>
    <message>
        <source>is not ADDRESS:PORT</source>
        <translation>不是 ADDRESS:PORT 格式</translation>
    </message>
    <message>
        <source>%1 is not an IP address</source>
        <translation>%1 不是 IP 地址</translation>
    </message>
    <message>
        <source>the port is a number from 0 to 65535</source>
        <translation>端口须为 0 到 65535 之间的数字</translation>
    </message>
</context>
<context>
    <name>ModbusText</name>
    <message>
        <source>modbus: the Modbus library could not be set up</source>
        <translation>modbus: 无法初始化 Modbus 库</translation>
    </message>
    <message>
        <source>modbus.listen: cannot listen on %1 port %2: %3</source>
        <translation>modbus.listen: 无法在 %1 端口 %2 上监听：%3</translation>
    </message>
    <message>
        <source>%1 port %2</source>
        <translation>%1 端口 %2</translation>
    </message>
    <message>
        <source>modbus: refused %1: %2 clients are connected</source>
        <translation>modbus: 拒绝 %1: 已有 %2 个客户端连接</translation>
    </message>
    <message>
        <source>idle for %1 s</source>
        <translation>空闲 %1 s</translation>
    </message>
    <message>
        <source>modbus: closed %1: %2</source>
        <translation>modbus: 已关闭 %1: %2</translation>
    </message>
    <message>
        <source>not a Modbus TCP request (%1)</source>
        <translation>不是 Modbus TCP 请求（%1）</translation>
    </message>
    <message>
        <source>the request could not be handed over: %1</source>
        <translation>无法转交请求：%1</translation>
    </message>
    <message>
        <source>malformed request (%1)</source>
        <translation>格式错误的请求（%1）</translation>
    </message>
</context>
<context>
    <name>MqttText</name>
    <message>
        <source>last will: %1</source>
        <translation>遗嘱消息：%1</translation>
    </message>
    <message>
        <source>connection lost: %1</source>
        <translation>连接已断开：%1</translation>
    </message>
    <message>
        <source>the broker closed the connection again right after accepting it: another client with the client id %1 may be taking the session over (two bridges with one broker.clientId?), or the broker restarted or refuses this client</source>
        <translation>代理服务器接受连接后随即又将其关闭：可能有另一个客户端 ID 为 %1 的客户端正在接管会话（两个网桥使用了同一个 broker.clientId？），或代理服务器已重启或拒绝此客户端</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>被拒绝：%1</translation>
    </message>
    <message>
        <source>the broker refuses a publish: %1</source>
        <translation>代理服务器拒绝发布：%1</translation>
    </message>
    <message>
        <source>the broker refuses a subscription, commands will not arrive: %1</source>
        <translation>代理服务器拒绝订阅，将收不到命令：%1</translation>
    </message>
    <message>
        <source>another client connected with the client id %1 and took the session over (two bridges with one broker.clientId?)</source>
        <translation>另一个客户端以客户端 ID %1 连接并接管了会话（两个网桥使用了同一个 broker.clientId？）</translation>
    </message>
    <message>
        <source>the session was taken over again</source>
        <translation>会话再次被接管</translation>
    </message>
    <message>
        <source>the broker disconnected: %1</source>
        <translation>代理服务器已断开：%1</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>已断开</translation>
    </message>
    <message>
        <source>is longer than %1 bytes</source>
        <translation>超过 %1 字节</translation>
    </message>
    <message>
        <source>has a control character or a Unicode non-character (%1) at position %2</source>
        <translation>在第 %2 个位置含有控制字符或 Unicode 非字符（%1）</translation>
    </message>
    <message>
        <source>is not text MQTT takes</source>
        <translation>不是 MQTT 可接受的文本</translation>
    </message>
    <message>
        <source>is not a topic to publish on (+ or #)</source>
        <translation>不是可发布的主题（含 + 或 #）</translation>
    </message>
    <message>
        <source>the broker did not answer within the keep-alive time</source>
        <translation>代理服务器在保活时间内没有应答</translation>
    </message>
    <message>
        <source>libmosquitto error %1</source>
        <translation>libmosquitto 错误 %1</translation>
    </message>
    <message>
        <source>%1 (reason code %2)</source>
        <translation>%1（原因码 %2）</translation>
    </message>
    <message>
        <source>MQTT client: %1</source>
        <translation>MQTT 客户端: %1</translation>
    </message>
</context>
<context>
    <name>PollerText</name>
    <message>
        <source>no such module</source>
        <translation>没有该模块</translation>
    </message>
    <message>
        <source>module %1 is offline</source>
        <translation>模块 %1 离线</translation>
    </message>
    <message>
        <source>line %1 of module %2 is an input</source>
        <translation>模块 %2 的线路 %1 是输入</translation>
    </message>
    <message>
        <source>module %1 sent levels that mean nothing: %2</source>
        <translation>模块 %1 发送了无意义的电平：%2</translation>
    </message>
    <message>
        <source>module %1 kept line %2 at %3 when asked for %4</source>
        <translation>模块 %1 将线路 %2 保持为 %3，而请求的是 %4</translation>
    </message>
    <message>
        <source>module %1 did not answer a switch request</source>
        <translation>模块 %1 没有应答开关请求</translation>
    </message>
    <message>
        <source>module %1 answers again</source>
        <translation>模块 %1 重新应答</translation>
    </message>
    <message>
        <source>module %1 does not answer</source>
        <translation>模块 %1 无应答</translation>
    </message>
</context>
<context>
    <name>PortText</name>
    <message>
        <source>&quot;%1&quot; is not a usable port name (letters, digits, - _ .)</source>
        <translation>&quot;%1&quot; 不是可用的端口名（字母、数字、- _ .）</translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation>没有存放虚拟端口的私有文件夹</translation>
    </message>
    <message>
        <source>cannot lock %1: %2</source>
        <translation>无法锁定 %1: %2</translation>
    </message>
    <message>
        <source>%1 is served by another simulator that is still running</source>
        <translation>%1 正由另一个仍在运行的模拟器提供</translation>
    </message>
    <message>
        <source>cannot lock %1</source>
        <translation>无法锁定 %1</translation>
    </message>
    <message>
        <source>%1 exists and is not a link</source>
        <translation>%1 已存在且不是链接</translation>
    </message>
    <message>
        <source>%1 already names %2</source>
        <translation>%1 已指向 %2</translation>
    </message>
    <message>
        <source>cannot replace %1: %2</source>
        <translation>无法替换 %1: %2</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>无法创建 %1: %2</translation>
    </message>
</context>
<context>
    <name>PtyText</name>
    <message>
        <source>cannot watch %1: %2</source>
        <translation>无法监视 %1: %2</translation>
    </message>
</context>
<context>
    <name>ReplayText</name>
    <message>
        <source>%1  asked %2 times, %3 recorded, repeating the last reply</source>
        <translation>%1  被询问 %2 次，记录了 %3 次，重复最后一个应答</translation>
    </message>
    <message>
        <source>%1  asked %2 times, %3 recorded</source>
        <translation>%1  被询问 %2 次，记录了 %3 次</translation>
    </message>
    <message>
        <source>cannot replay: %1</source>
        <translation>无法回放：%1</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes (%3 bytes); replay a shorter log</source>
        <translation>%1 大于 %2 字节（%3 字节）；请回放较短的日志</translation>
    </message>
    <message>
        <source>cannot replay: %1: %2</source>
        <translation>无法回放：%1: %2</translation>
    </message>
    <message>
        <source>cannot replay: %1 is larger than %2 bytes</source>
        <translation>无法回放：%1 大于 %2 字节</translation>
    </message>
    <message>
        <source>longer than %1 bytes; not a line of a traffic log</source>
        <translation>超过 %1 字节；不是通信记录日志中的行</translation>
    </message>
    <message>
        <source>%1:%2: the last line was cut in the middle (the program was stopped while writing it); replaying the lines before it</source>
        <translation>%1:%2: 最后一行在中途被截断（程序在写入时被停止）；回放此前的各行</translation>
    </message>
    <message>
        <source>not a JSON object (%1 at column %2)</source>
        <translation>不是 JSON 对象（第 %2 列：%1）</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>不是 JSON 对象</translation>
    </message>
    <message>
        <source>%1: holds no command (no &quot;tx&quot; frame)</source>
        <translation>%1: 不含任何命令（没有 &quot;tx&quot; 帧）</translation>
    </message>
    <message>
        <source>&quot;kind&quot; must be &quot;frame&quot;, &quot;timeout&quot;, &quot;dropped&quot; or &quot;echo&quot;</source>
        <translation>&quot;kind&quot; 必须是 &quot;frame&quot;、&quot;timeout&quot;、&quot;dropped&quot; 或 &quot;echo&quot;</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is missing</source>
        <translation>缺少 &quot;t_us&quot;</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; must be a whole number of microseconds</source>
        <translation>&quot;t_us&quot; 必须是整数微秒</translation>
    </message>
    <message>
        <source>&quot;dir&quot; is missing</source>
        <translation>缺少 &quot;dir&quot;</translation>
    </message>
    <message>
        <source>&quot;dir&quot; must be &quot;tx&quot; or &quot;rx&quot;</source>
        <translation>&quot;dir&quot; 必须是 &quot;tx&quot; 或 &quot;rx&quot;</translation>
    </message>
    <message>
        <source>&quot;text&quot; is missing</source>
        <translation>缺少 &quot;text&quot;</translation>
    </message>
    <message>
        <source>&quot;text&quot; must be a string</source>
        <translation>&quot;text&quot; 必须是字符串</translation>
    </message>
    <message>
        <source>&quot;text&quot; is empty</source>
        <translation>&quot;text&quot; 为空</translation>
    </message>
    <message>
        <source>&quot;latency_us&quot; must be a whole number of microseconds</source>
        <translation>&quot;latency_us&quot; 必须是整数微秒</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is earlier than that of its command on line %1</source>
        <translation>&quot;t_us&quot; 早于其命令（第 %1 行）的时间</translation>
    </message>
</context>
<context>
    <name>SimText</name>
    <message>
        <source>setup mode</source>
        <translation>设置模式</translation>
    </message>
    <message>
        <source>run mode, ID code %1 gives no address</source>
        <translation>运行模式，ID 码 %1 不对应任何地址</translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation>运行模式，地址 %1</translation>
    </message>
    <message>
        <source>Replaying a traffic log: status (each command&apos;s turns), quit</source>
        <translation>正在回放通信记录日志：status（每条命令的轮次），quit</translation>
    </message>
    <message>
        <source>error: a replay takes only status, help and quit</source>
        <translation>错误：回放时只接受 status、help 和 quit</translation>
    </message>
    <message>
        <source>Plays TELVORA remote I/O modules on one line, a pseudo-terminal registered as a virtual port.
Type &quot;help&quot; on standard input for the control commands while it runs.</source>
        <translation>在一条线路上模拟 TELVORA 远程 I/O 模块，该线路是注册为虚拟端口的伪终端。
运行时在标准输入中键入 &quot;help&quot; 可查看控制命令。</translation>
    </message>
    <message>
        <source>Virtual port name (default sim0).</source>
        <translation>虚拟端口名（默认 sim0）。</translation>
    </message>
    <message>
        <source>A module on the line, repeatable: ID code 01-32, rate 1200-115200 (default 9600).</source>
        <translation>线路上的一个模块，可重复：ID 码 01-32，波特率 1200-115200（默认 9600）。</translation>
    </message>
    <message>
        <source>run (monitor protocol, default) or setup (register protocol); the first module.</source>
        <translation>run（监控协议，默认）或 setup（寄存器协议）；作用于第一个模块。</translation>
    </message>
    <message>
        <source>Store the ID code for run-mode address NN (01-32).</source>
        <translation>为运行模式地址 NN（01-32）保存 ID 码。</translation>
    </message>
    <message>
        <source>Store any ID code, two hex digits.</source>
        <translation>保存任意 ID 码，两位十六进制数。</translation>
    </message>
    <message>
        <source>Input levels at start, repeatable: LINE=0|1 or PORT=HH (P0..P5).</source>
        <translation>启动时的输入电平，可重复：LINE=0|1 或 PORT=HH（P0..P5）。</translation>
    </message>
    <message>
        <source>Wire output OUT to input IN in the field, repeatable: OUT=IN (lines 1-40).</source>
        <translation>在现场将输出 OUT 接到输入 IN，可重复：OUT=IN（线路 1-40）。</translation>
    </message>
    <message>
        <source>Walk a low level across the input lines.</source>
        <translation>让一个低电平在各输入线路上依次移动。</translation>
    </message>
    <message>
        <source>Milliseconds per demo step (default 200).</source>
        <translation>每个演示步骤的毫秒数（默认 200）。</translation>
    </message>
    <message>
        <source>Wire timing: RATE bit/s, or auto for the configured rate.</source>
        <translation>线路时序：RATE bit/s，或 auto 表示所配置的波特率。</translation>
    </message>
    <message>
        <source>Append one JSON line per frame to FILE (- for standard output).</source>
        <translation>每帧向 FILE 追加一行 JSON（- 表示标准输出）。</translation>
    </message>
    <message>
        <source>Load the configuration from FILE and save it on every write.</source>
        <translation>从 FILE 加载配置，并在每次写入时保存。</translation>
    </message>
    <message>
        <source>Hear and answer nothing.</source>
        <translation>不接收也不应答。</translation>
    </message>
    <message>
        <source>Start every reply MS ms late.</source>
        <translation>每个应答推迟 MS ms 开始。</translation>
    </message>
    <message>
        <source>Lose every N-th reply.</source>
        <translation>丢弃每第 N 个应答。</translation>
    </message>
    <message>
        <source>Send noise bytes before each reply.</source>
        <translation>在每个应答前发送噪声字节。</translation>
    </message>
    <message>
        <source>Send these bytes (hex) before each reply.</source>
        <translation>在每个应答前发送这些字节（十六进制）。</translation>
    </message>
    <message>
        <source>Send replies in N pieces, GAPMS apart (default 10).</source>
        <translation>将应答分 N 段发送，间隔 GAPMS（默认 10）。</translation>
    </message>
    <message>
        <source>Replies carry another target field.</source>
        <translation>应答带有其他目标字段。</translation>
    </message>
    <message>
        <source>An extra CR after each reply.</source>
        <translation>每个应答后多发一个 CR。</translation>
    </message>
    <message>
        <source>Hand back every byte the program sends (an adapter that echoes).</source>
        <translation>回送程序发送的每个字节（模拟带回显的适配器）。</translation>
    </message>
    <message>
        <source>Play the module of a traffic log written by the programs: each command gets its recorded reply.</source>
        <translation>扮演由本套程序写入的通信记录日志中的模块：每条命令得到其记录的应答。</translation>
    </message>
    <message>
        <source>With --replay: answer at once, not after the recorded latency.</source>
        <translation>与 --replay 一起使用：立即应答，而不是等待记录的延迟。</translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation>消息语言：%1（默认：系统区域设置的语言）。</translation>
    </message>
    <message>
        <source>unexpected argument %1; see --help</source>
        <translation>意外的参数 %1；参见 --help</translation>
    </message>
    <message>
        <source>%1 is not a usable port name (letters, digits, - _ .)</source>
        <translation>%1 不是可用的端口名（字母、数字、- _ .）</translation>
    </message>
    <message>
        <source>--replay plays the module of the log; leave out %1</source>
        <translation>--replay 扮演日志中的模块；请去掉 %1</translation>
    </message>
    <message>
        <source>--fast goes with --replay</source>
        <translation>--fast 需与 --replay 一起使用</translation>
    </message>
    <message>
        <source>--address and --id-code are for a single module; with --module give the ID there</source>
        <translation>--address 和 --id-code 用于单个模块；使用 --module 时请在其中给出 ID</translation>
    </message>
    <message>
        <source>cannot use the state file: %1</source>
        <translation>无法使用状态文件：%1</translation>
    </message>
    <message>
        <source>the state file %1 holds %2 modules, --module gives %3; give every module or another file</source>
        <translation>状态文件 %1 含有 %2 个模块，--module 给出 %3 个；请给出全部模块或换一个文件</translation>
    </message>
    <message>
        <source>module %1 keeps ID code %2 at %3 bit/s from the state file (--module %4)</source>
        <translation>模块 %1 保留状态文件中的 ID 码 %2 和 %3 bit/s（--module %4）</translation>
    </message>
    <message>
        <source>option &quot;%1&quot;: %2</source>
        <translation>选项 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>telvora-sim: reading %1 (%2 MB)…</source>
        <translation>telvora-sim: 正在读取 %1（%2 MB）…</translation>
    </message>
    <message>
        <source>cannot create a pseudo-terminal: %1</source>
        <translation>无法创建伪终端：%1</translation>
    </message>
    <message>
        <source>no private folder for virtual ports: %1</source>
        <translation>没有存放虚拟端口的私有文件夹：%1</translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation>没有存放虚拟端口的私有文件夹</translation>
    </message>
    <message>
        <source>cannot set up signal handling: %1</source>
        <translation>无法设置信号处理：%1</translation>
    </message>
    <message>
        <source>configuration not saved: %1</source>
        <translation>配置未保存：%1</translation>
    </message>
    <message>
        <source>error: control line longer than %1 bytes, ignored whole</source>
        <translation>错误：控制行超过 %1 字节，整行忽略</translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <source>telvora-sim: port %1 -&gt; %2</source>
        <translation>telvora-sim: 端口 %1 -&gt; %2</translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands, answered at once); &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: 正在回放 %1（%2 条命令，立即应答）；&quot;help&quot; 列出所有命令</translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands); &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: 正在回放 %1（%2 条命令）；&quot;help&quot; 列出所有命令</translation>
    </message>
    <message>
        <source>telvora-sim: %1; &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: %1；&quot;help&quot; 列出所有命令</translation>
    </message>
    <message>
        <source>telvora-sim: module %1 of %2: %3, listening at %4 bit/s</source>
        <translation>telvora-sim: 模块 %1/%2: %3，以 %4 bit/s 监听</translation>
    </message>
    <message>
        <source>telvora-sim: &quot;module ID COMMAND&quot; picks a module, &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: &quot;module ID COMMAND&quot; 选择模块，&quot;help&quot; 列出所有命令</translation>
    </message>
    <message>
        <source>%1 log lines were dropped: nobody read standard output</source>
        <translation>丢弃了 %1 行日志：没有人读取标准输出</translation>
    </message>
    <message>
        <source>%1 log lines were not written: logging stopped at the first failed write</source>
        <translation>有 %1 行日志未写入：日志记录在第一次写入失败时停止</translation>
    </message>
</context>
<context>
    <name>StateText</name>
    <message>
        <source>%1 is not an array of %2 bytes</source>
        <translation>%1 不是由 %2 个字节组成的数组</translation>
    </message>
    <message>
        <source>%1 is not 0..7 (out of range)</source>
        <translation>%1 不在 0..7 之间（超出范围）</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>不是 JSON 对象</translation>
    </message>
    <message>
        <source>needs 1 to %1 modules</source>
        <translation>需要 1 到 %1 个模块</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is module %2&apos;s ID code too; each module needs its own</source>
        <translation>&quot;%1&quot; 也是模块 %2 的 ID 码；每个模块都需要自己的 ID 码</translation>
    </message>
    <message>
        <source>module %1, %2</source>
        <translation>模块 %1，%2</translation>
    </message>
</context>
<context>
    <name>TopicText</name>
    <message>
        <source>not a topic of this bus</source>
        <translation>不是本总线的主题</translation>
    </message>
    <message>
        <source>no module %1 on this bus</source>
        <translation>本总线上没有模块 %1</translation>
    </message>
    <message>
        <source>no line %1 (lines are 01..40)</source>
        <translation>没有线路 %1（线路为 01..40）</translation>
    </message>
    <message>
        <source>not a command topic</source>
        <translation>不是命令主题</translation>
    </message>
    <message>
        <source>payload &quot;%1&quot; is not 0, 1, OFF or ON</source>
        <translation>负载 &quot;%1&quot; 不是 0、1、OFF 或 ON</translation>
    </message>
    <message>
        <source>not published, MQTT refuses the topic %1: it %2</source>
        <translation>未发布，MQTT 拒绝主题 %1: 它%2</translation>
    </message>
</context>
<context>
    <name>WebText</name>
    <message>
        <source>http.listen: cannot listen on %1 port %2: %3</source>
        <translation>http.listen: 无法在 %1 端口 %2 上监听：%3</translation>
    </message>
    <message>
        <source>web: %1 connections already (http.maxClients); more are turned away until some close</source>
        <translation>Web: 已有 %1 个连接（http.maxClients）；在部分连接关闭前拒绝新的连接</translation>
    </message>
    <message>
        <source>does not read its updates</source>
        <translation>不读取其更新</translation>
    </message>
    <message>
        <source>answers no ping</source>
        <translation>不响应 ping</translation>
    </message>
    <message>
        <source>web: a page viewer at %1 %2; dropped</source>
        <translation>Web: 位于 %1 的页面查看者%2；已断开</translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed (%3 more since the last one told)</source>
        <translation>Web: 来自 %1 的请求格式错误：%2；其连接已关闭（自上次报告以来另有 %3 个）</translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed</source>
        <translation>Web: 来自 %1 的请求格式错误：%2；其连接已关闭</translation>
    </message>
    <message>
        <source>http.listen: %1 %2</source>
        <translation>http.listen: %1 %2</translation>
    </message>
    <message>
        <source>token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>http.certFile: %1 holds no PEM certificate</source>
        <translation>http.certFile: %1 不含 PEM 证书</translation>
    </message>
    <message>
        <source>http.keyFile: %1 cannot be read</source>
        <translation>http.keyFile: 无法读取 %1</translation>
    </message>
    <message>
        <source>http.keyFile: %1 holds no unencrypted PEM private key</source>
        <translation>http.keyFile: %1 不含未加密的 PEM 私钥</translation>
    </message>
    <message>
        <source>a request head longer than %1 bytes</source>
        <translation>请求头超过 %1 字节</translation>
    </message>
    <message>
        <source>not an HTTP/1.x request line</source>
        <translation>不是 HTTP/1.x 请求行</translation>
    </message>
    <message>
        <source>a malformed header line</source>
        <translation>格式错误的头部行</translation>
    </message>
    <message>
        <source>a body in chunks (Transfer-Encoding)</source>
        <translation>分块传输的请求体（Transfer-Encoding）</translation>
    </message>
    <message>
        <source>a Content-Length that is no number</source>
        <translation>Content-Length 不是数字</translation>
    </message>
    <message>
        <source>a body longer than %1 bytes</source>
        <translation>请求体超过 %1 字节</translation>
    </message>
</context>
</TS>
