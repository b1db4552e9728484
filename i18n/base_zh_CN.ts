<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConfigFile</name>
    <message>
        <source>unknown port (the ports are %1)</source>
        <translation>未知端口（端口为 %1）</translation>
    </message>
    <message>
        <source>ID code</source>
        <translation>ID 码</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>%1 direction</source>
        <translation>%1 方向</translation>
    </message>
    <message>
        <source>%1 power-on default</source>
        <translation>%1 上电默认值</translation>
    </message>
</context>
<context>
    <name>DirectionControl</name>
    <message>
        <source>RS485 mode on (%1)</source>
        <translation>RS485 模式开启 (%1)</translation>
    </message>
    <message>
        <source>RS485 mode off (%1)</source>
        <translation>RS485 模式关闭 (%1)</translation>
    </message>
    <message>
        <source>%1&apos;s driver has no RS485 mode; USB adapters usually switch direction by themselves: leave rs485 off</source>
        <translation>%1 的驱动没有 RS485 模式；USB 适配器通常自行切换方向：请保持 rs485 为 off</translation>
    </message>
    <message>
        <source>%1&apos;s driver refused these RS485 settings (%2)%3; it holds %4: check the delays and levels the board allows, or leave rs485 off</source>
        <translation>%1 的驱动拒绝了这些 RS485 设置 (%2)%3；它保持 %4：请检查板卡允许的延时和电平，或保持 rs485 为 off</translation>
    </message>
    <message>
        <source>%1 has no RTS line this program can switch; if its driver has RS485 mode use rs485 kernel, else leave rs485 off</source>
        <translation>%1 没有本程序可切换的 RTS 线；如果其驱动有 RS485 模式，请使用 rs485 kernel，否则保持 rs485 为 off</translation>
    </message>
    <message>
        <source>no RS485 mode in its driver</source>
        <translation>驱动中没有 RS485 模式</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>The port is not open.</source>
        <translation>端口未打开。</translation>
    </message>
    <message>
        <source>%1 sends more than can be read: received bytes past %2 KiB waiting are thrown away (noise, or a gateway that floods the line).</source>
        <translation>%1 发送的数据超过可读取的量：等待中的数据超过 %2 KiB 后，收到的字节将被丢弃（干扰，或网关向线路大量发送数据）。</translation>
    </message>
    <message>
        <source>%1: the adapter echoes what is sent</source>
        <translation>%1: 适配器回显所发送的数据</translation>
    </message>
    <message>
        <source>%1: a reply came without the echo of its command, but echo is on: this adapter does not echo; set echo auto or off</source>
        <translation>%1: 收到的应答没有其命令的回显，但 echo 为 on：此适配器不回显；请将 echo 设为 auto 或 off</translation>
    </message>
</context>
<context>
    <name>FileErrors</name>
    <message>
        <source>no such file</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>is a folder, not %1</source>
        <translation>是文件夹，而不是%1</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>is too large to be %1 (%2 bytes)</source>
        <translation>太大，不可能是%1（%2 字节）</translation>
    </message>
</context>
<context>
    <name>FrameWords</name>
    <message>
        <source>BIOS: %1 %2</source>
        <translation>BIOS: %1 %2</translation>
    </message>
    <message>
        <source>status %1</source>
        <translation>状态 %1</translation>
    </message>
    <message>
        <source>read input line %1</source>
        <translation>读取输入线路 %1</translation>
    </message>
    <message>
        <source>read input lines of %1</source>
        <translation>读取 %1 的输入线路</translation>
    </message>
    <message>
        <source>read all input lines</source>
        <translation>读取所有输入线路</translation>
    </message>
    <message>
        <source>read output line %1</source>
        <translation>读取输出线路 %1</translation>
    </message>
    <message>
        <source>read output lines of %1</source>
        <translation>读取 %1 的输出线路</translation>
    </message>
    <message>
        <source>read all output lines</source>
        <translation>读取所有输出线路</translation>
    </message>
    <message>
        <source>set output line %1 to %2</source>
        <translation>将输出线路 %1 置为 %2</translation>
    </message>
    <message>
        <source>set output lines of %1 to %2</source>
        <translation>将 %1 的输出线路置为 %2</translation>
    </message>
    <message>
        <source>set all output lines to %1</source>
        <translation>将所有输出线路置为 %1</translation>
    </message>
    <message>
        <source>read BIOS</source>
        <translation>读取 BIOS</translation>
    </message>
    <message>
        <source>read status</source>
        <translation>读取状态</translation>
    </message>
    <message>
        <source>read %1 direction</source>
        <translation>读取 %1 方向</translation>
    </message>
    <message>
        <source>line %1 is %2</source>
        <translation>线路 %1 为 %2</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 为 %2</translation>
    </message>
    <message>
        <source>%1 direction is %2: %3</source>
        <translation>%1 方向为 %2: %3</translation>
    </message>
    <message>
        <source>write ID code %1</source>
        <translation>写入 ID 码 %1</translation>
    </message>
    <message>
        <source>ID code is %1</source>
        <translation>ID 码为 %1</translation>
    </message>
    <message>
        <source>write bit rate %1</source>
        <translation>写入波特率 %1</translation>
    </message>
    <message>
        <source>bit rate is %1</source>
        <translation>波特率为 %1</translation>
    </message>
    <message>
        <source>write %1 direction %2: %3</source>
        <translation>写入 %1 方向 %2: %3</translation>
    </message>
    <message>
        <source>write %1 power-on default %2</source>
        <translation>写入 %1 上电默认值 %2</translation>
    </message>
    <message>
        <source>%1 power-on default is %2</source>
        <translation>%1 上电默认值为 %2</translation>
    </message>
    <message>
        <source>read ID code</source>
        <translation>读取 ID 码</translation>
    </message>
    <message>
        <source>read bit rate</source>
        <translation>读取波特率</translation>
    </message>
    <message>
        <source>read %1 power-on default</source>
        <translation>读取 %1 上电默认值</translation>
    </message>
    <message>
        <source>all output</source>
        <translation>全部为输出</translation>
    </message>
    <message>
        <source>all input (lines %1)</source>
        <translation>全部为输入（线路 %1）</translation>
    </message>
    <message>
        <source>bit %1 input (line %2)</source>
        <translation>位 %1 为输入（线路 %2）</translation>
    </message>
    <message>
        <source>bits %1 input (lines %2)</source>
        <translation>位 %1 为输入（线路 %2）</translation>
    </message>
</context>
<context>
    <name>JsonReader</name>
    <message>
        <source>not JSON (%1 at byte %2)</source>
        <translation>不是 JSON（%1，位于字节 %2）</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>不是 JSON 对象</translation>
    </message>
    <message>
        <source>%1: the key appears twice</source>
        <translation>%1: 该键出现了两次</translation>
    </message>
    <message>
        <source>%1 is not &quot;%2&quot;</source>
        <translation>%1 不是 &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 is newer than this program reads (%2)</source>
        <translation>%1 比本程序能读取的版本（%2）新</translation>
    </message>
    <message>
        <source>%1 is not a version</source>
        <translation>%1 不是版本号</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 不是 %2 之一</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>一个数组</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>一个对象</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>空</translation>
    </message>
    <message>
        <source>unknown key</source>
        <translation>未知的键</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>缺失</translation>
    </message>
    <message>
        <source>%1 is not a string</source>
        <translation>%1 不是字符串</translation>
    </message>
    <message>
        <source>%1 is not a whole number</source>
        <translation>%1 不是整数</translation>
    </message>
    <message>
        <source>%1 is out of range</source>
        <translation>%1 超出范围</translation>
    </message>
    <message>
        <source>%1 is not two hexadecimal digits</source>
        <translation>%1 不是两位十六进制数</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 不是对象</translation>
    </message>
    <message>
        <source>a configuration file</source>
        <translation>配置文件</translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation>%1 不是数组</translation>
    </message>
</context>
<context>
    <name>LineLog</name>
    <message>
        <source>a folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>FIFO</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>字符设备</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>块设备</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>cannot open log file %1: %2</source>
        <translation>无法打开日志文件 %1: %2</translation>
    </message>
    <message>
        <source>it is %1, not a regular file (&quot;-&quot; is standard output)</source>
        <translation>它是%1，不是普通文件（&quot;-&quot; 表示标准输出）</translation>
    </message>
    <message>
        <source>the log on standard output</source>
        <translation>标准输出上的日志</translation>
    </message>
    <message>
        <source>the log %1</source>
        <translation>日志 %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2; logging stopped</source>
        <translation>无法写入%1: %2；日志记录已停止</translation>
    </message>
    <message>
        <source>%1 is not being read (a full pipe?): lines are dropped and counted while it stays full</source>
        <translation>%1 没有被读取（管道已满？）：在其保持满的期间，行将被丢弃并计数</translation>
    </message>
</context>
<context>
    <name>LineSettings</name>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 不是 %2 之一</translation>
    </message>
    <message>
        <source>%1 is not 0..%2 ms</source>
        <translation>%1 不在 0..%2 ms 之内</translation>
    </message>
    <message>
        <source>unknown key (%1)</source>
        <translation>未知的键（%1）</translation>
    </message>
    <message>
        <source>%1 is not 0 or 1</source>
        <translation>%1 不是 0 或 1</translation>
    </message>
    <message>
        <source>%1 is not KEY=VALUE</source>
        <translation>%1 不是 KEY=VALUE 形式</translation>
    </message>
    <message>
        <source>Who switches an RS485 line&apos;s direction: off (default), kernel, rts.</source>
        <translation>由谁切换 RS485 线路的方向：off（默认）、kernel、rts。</translation>
    </message>
    <message>
        <source>RS485 levels and delays: RTS_ON_SEND, RTS_AFTER_SEND, RX_DURING_TX (0|1), RTS_DELAY_BEFORE_SEND, RTS_DELAY_AFTER_SEND (ms).</source>
        <translation>RS485 电平和延时：RTS_ON_SEND、RTS_AFTER_SEND、RX_DURING_TX (0|1)，RTS_DELAY_BEFORE_SEND、RTS_DELAY_AFTER_SEND (ms)。</translation>
    </message>
    <message>
        <source>The adapter&apos;s echo of what is sent: auto (default), on, off.</source>
        <translation>适配器对所发送数据的回显：auto（默认）、on、off。</translation>
    </message>
    <message>
        <source>Quiet time after a reply before the next command (default 0).</source>
        <translation>收到应答后到下一条命令之前的静默时间（默认 0）。</translation>
    </message>
</context>
<context>
    <name>ModuleState</name>
    <message>
        <source>The module&apos;s reply %1 is not a status (00 Ready, 01 Error).</source>
        <translation>模块的应答 %1 不是状态（00 Ready，01 Error）。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a direction byte.</source>
        <translation>模块的应答 %1 不是方向字节。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the output levels.</source>
        <translation>模块的应答 %1 不是输出电平。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the input levels.</source>
        <translation>模块的应答 %1 不是输入电平。</translation>
    </message>
</context>
<context>
    <name>NetworkAddress</name>
    <message>
        <source>raw TCP</source>
        <translation>原始 TCP</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a network port: %2. Write tcp://HOST:PORT or rfc2217://HOST:PORT.</source>
        <translation>&apos;%1&apos; 不是网络端口：%2。请写成 tcp://HOST:PORT 或 rfc2217://HOST:PORT。</translation>
    </message>
    <message>
        <source>unknown kind</source>
        <translation>未知类型</translation>
    </message>
    <message>
        <source>an IPv6 address needs [ADDRESS]:PORT</source>
        <translation>IPv6 地址需要写成 [ADDRESS]:PORT</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no IPv6 address</source>
        <translation>&apos;%1&apos; 不是 IPv6 地址</translation>
    </message>
    <message>
        <source>the port number is missing</source>
        <translation>缺少端口号</translation>
    </message>
    <message>
        <source>an IPv6 address goes in brackets</source>
        <translation>IPv6 地址须写在方括号中</translation>
    </message>
    <message>
        <source>the host is missing</source>
        <translation>缺少主机</translation>
    </message>
    <message>
        <source>the host has a character a host name cannot have</source>
        <translation>主机中含有主机名不能包含的字符</translation>
    </message>
    <message>
        <source>the port must be a number from 1 to 65535</source>
        <translation>端口必须是 1 到 65535 之间的数字</translation>
    </message>
</context>
<context>
    <name>NetworkAdvice</name>
    <message>
        <source>Nothing listens on %1 (connection refused).
Check the port number and that the gateway serves this port as a TCP server (raw) or with RFC 2217.</source>
        <translation>%1 上没有服务在监听（连接被拒绝）。
请检查端口号，以及网关是否以 TCP 服务器（raw）或 RFC 2217 方式提供此端口。</translation>
    </message>
    <message>
        <source>%1 cannot be reached (no route to the host).
Check the address, that the gateway is on and in this network, and the firewall.</source>
        <translation>无法到达 %1（没有到主机的路由）。
请检查地址、网关是否已开机并位于此网络中，以及防火墙。</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 s.
Check that the gateway is on, that the address is right and that no firewall drops the connection.</source>
        <translation>%1 在 %2 s 内没有应答。
请检查网关是否已开机、地址是否正确，以及是否有防火墙丢弃了连接。</translation>
    </message>
    <message>
        <source>The host name %1 does not resolve (%2).
Check the name, or use the gateway&apos;s IP address.</source>
        <translation>无法解析主机名 %1 (%2)。
请检查名称，或使用网关的 IP 地址。</translation>
    </message>
    <message>
        <source>The host name %1 was not resolved within %2 s (%3): the name server does not answer.
Check the network&apos;s name server, or use the gateway&apos;s IP address.</source>
        <translation>主机名 %1 未能在 %2 s 内解析 (%3)：域名服务器没有应答。
请检查网络的域名服务器，或使用网关的 IP 地址。</translation>
    </message>
    <message>
        <source>%1 closed the connection at once: another client may hold the gateway.
Many gateways take one client at a time: close the other program or session, or check the gateway&apos;s connection settings.</source>
        <translation>%1 立即关闭了连接：可能有其他客户端占用了网关。
许多网关一次只接受一个客户端：请关闭其他程序或会话，或检查网关的连接设置。</translation>
    </message>
    <message>
        <source>The gateway at %1 refused the rate %2 bit/s.
Check the rates the gateway supports, or choose another rate.</source>
        <translation>%1 上的网关拒绝了波特率 %2 bit/s。
请检查网关支持的波特率，或选择其他波特率。</translation>
    </message>
    <message>
        <source>The gateway at %1 did not confirm the line settings within %2 s.
Check that the port is in RFC 2217 (Telnet COM port control) mode, or use tcp:// for a raw TCP port.</source>
        <translation>%1 上的网关未在 %2 s 内确认线路设置。
请检查该端口是否处于 RFC 2217（Telnet COM 端口控制）模式，或对原始 TCP 端口使用 tcp://。</translation>
    </message>
    <message>
        <source>The connection to %1 dropped.
Check the network cable, the gateway&apos;s power and whether another client took it over.</source>
        <translation>与 %1 的连接已中断。
请检查网线、网关的电源，以及是否有其他客户端接管了它。</translation>
    </message>
</context>
<context>
    <name>NetworkPort</name>
    <message>
        <source>%1 bit/s is no rate</source>
        <translation>%1 bit/s 不是有效的波特率</translation>
    </message>
    <message>
        <source>%1: a gateway switches its line&apos;s direction itself: leave rs485 off</source>
        <translation>%1: 网关会自行切换其线路的方向：请保持 rs485 为 off</translation>
    </message>
</context>
<context>
    <name>PortDetails</name>
    <message>
        <source>Network port (%1)
Host: %2
Port: %3</source>
        <translation>网络端口 (%1)
主机: %2
端口: %3</translation>
    </message>
    <message>
        <source>
Address: %1</source>
        <translation>
地址: %1</translation>
    </message>
    <message>
        <source>
The bit rate is set in the gateway</source>
        <translation>
波特率在网关中设置</translation>
    </message>
    <message>
        <source>Virtual port -&gt; %1</source>
        <translation>虚拟端口 -&gt; %1</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>制造商</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>产品</translation>
    </message>
    <message>
        <source>USB vendor id</source>
        <translation>USB 厂商 ID</translation>
    </message>
    <message>
        <source>USB product id</source>
        <translation>USB 产品 ID</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>驱动</translation>
    </message>
</context>
<context>
    <name>PortDoctor</name>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (进程 %2)</translation>
    </message>
    <message>
        <source>
%1 has mode %2: its group &quot;%3&quot; may not read and write it. Have the device made readable and writable for the group (mode 0660), for example by a udev rule.</source>
        <translation>
%1 的权限模式为 %2：其所属组 &quot;%3&quot; 不能读写它。请让该设备对组可读可写（模式 0660），例如通过 udev 规则。</translation>
    </message>
    <message>
        <source>
%1 has mode %2 and this program has its group &quot;%3&quot;, yet access was refused: an access control list or a security module may forbid it.</source>
        <translation>
%1 的权限模式为 %2，本程序也属于其组 &quot;%3&quot;，但访问仍被拒绝：可能是访问控制列表或安全模块禁止了访问。</translation>
    </message>
    <message>
        <source>
Your user %1 is in the group &quot;%2&quot; of %3, but this login is older than that membership. Log out and in again (or start the program from &quot;newgrp %2&quot;).</source>
        <translation>
您的用户 %1 属于 %3 的组 &quot;%2&quot;，但本次登录早于加入该组。请注销后重新登录（或在 &quot;newgrp %2&quot; 中启动程序）。</translation>
    </message>
    <message>
        <source>
%1 belongs to the group &quot;%2&quot;, and your user %3 is not in it. Add it (sudo usermod -aG %2 $USER) and log in again.</source>
        <translation>
%1 属于组 &quot;%2&quot;，而您的用户 %3 不在该组中。请将用户加入该组（sudo usermod -aG %2 $USER）并重新登录。</translation>
    </message>
    <message>
        <source>
%1 is running; it is known to grab new USB serial adapters. Stop it (sudo systemctl stop %2) or keep it off (sudo systemctl mask %2).</source>
        <translation>
%1 正在运行；已知它会占用新插入的 USB 串口适配器。请停止它（sudo systemctl stop %2）或禁用它（sudo systemctl mask %2）。</translation>
    </message>
    <message>
        <source>
Another program holds %1. Close it and try again.</source>
        <translation>
另一个程序占用了 %1。请关闭它后重试。</translation>
    </message>
    <message>
        <source>
%1 is held by %2. Close that program and try again.</source>
        <translation>
%1 被 %2 占用。请关闭该程序后重试。</translation>
    </message>
    <message>
        <source>
Too many open files: %1 (ulimit -n). Close other ports, windows or programs, or raise the limit, and try again.</source>
        <translation>
打开的文件过多：%1 (ulimit -n)。请关闭其他端口、窗口或程序，或提高限制，然后重试。</translation>
    </message>
    <message>
        <source>this program has used up its limit of open files</source>
        <translation>本程序已用完其打开文件数的限制</translation>
    </message>
    <message>
        <source>the system has used up its open files</source>
        <translation>系统已用完可打开的文件数</translation>
    </message>
    <message>
        <source>
No such port: %1. %2</source>
        <translation>
没有此端口：%1。%2</translation>
    </message>
    <message>
        <source>No port is there now.</source>
        <translation>当前没有任何端口。</translation>
    </message>
    <message>
        <source>The ports there are now: %1.</source>
        <translation>当前存在的端口：%1。</translation>
    </message>
    <message>
        <source>
The port %1 was there when the list was made and is gone now: it was unplugged, or its simulator ended. Plug it in again (or restart the simulator) and pick it again from the list.</source>
        <translation>
端口 %1 在生成列表时存在，现在已消失：它被拔出了，或其模拟器已结束。请重新插入（或重新启动模拟器），然后从列表中重新选择它。</translation>
    </message>
</context>
<context>
    <name>PortErrors</name>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation>无法连接到 %1: %2</translation>
    </message>
    <message>
        <source>Connection to %1 lost: %2</source>
        <translation>与 %1 的连接已断开: %2</translation>
    </message>
    <message>
        <source>The port is not open</source>
        <translation>端口未打开</translation>
    </message>
    <message>
        <source>%1 was unplugged or its other end went away</source>
        <translation>%1 已被拔出，或其另一端已消失</translation>
    </message>
</context>
<context>
    <name>SiteFile</name>
    <message>
        <source>is empty</source>
        <translation>为空</translation>
    </message>
    <message>
        <source>%1 holds a control character</source>
        <translation>%1 含有控制字符</translation>
    </message>
    <message>
        <source>longer than %1 characters</source>
        <translation>超过 %1 个字符</translation>
    </message>
    <message>
        <source>%1 is not 0 or 1</source>
        <translation>%1 不是 0 或 1</translation>
    </message>
    <message>
        <source>%1 reads as a line; a tag needs a name</source>
        <translation>%1 会被当作线路号；标签需要一个名称</translation>
    </message>
    <message>
        <source>%1 is not &quot;input&quot; or &quot;output&quot;</source>
        <translation>%1 不是 &quot;input&quot; 或 &quot;output&quot;</translation>
    </message>
    <message>
        <source>only an input line has one</source>
        <translation>只有输入线路才有此键</translation>
    </message>
    <message>
        <source>only an output line has one</source>
        <translation>只有输出线路才有此键</translation>
    </message>
    <message>
        <source>%1 is not a line &quot;01&quot;..&quot;40&quot;</source>
        <translation>%1 不是线路 &quot;01&quot;..&quot;40&quot;</translation>
    </message>
    <message>
        <source>%1 is not an address &quot;01&quot;..&quot;32&quot;</source>
        <translation>%1 不是地址 &quot;01&quot;..&quot;32&quot;</translation>
    </message>
    <message>
        <source>not a line &quot;01&quot;..&quot;40&quot;</source>
        <translation>不是线路 &quot;01&quot;..&quot;40&quot;</translation>
    </message>
    <message>
        <source>line %1 is not in lines</source>
        <translation>线路 %1 不在 lines 中</translation>
    </message>
    <message>
        <source>line %1 is not an input</source>
        <translation>线路 %1 不是输入</translation>
    </message>
    <message>
        <source>module %1</source>
        <translation>模块 %1</translation>
    </message>
    <message>
        <source>module %1 on %2 is already modules[%3]</source>
        <translation>%2 上的模块 %1 已是 modules[%3]</translation>
    </message>
    <message>
        <source>%1 is already the tag of %2</source>
        <translation>%1 已是 %2 的标签</translation>
    </message>
    <message>
        <source>a site file</source>
        <translation>站点文件</translation>
    </message>
</context>
<context>
    <name>TrafficLog</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1: %2</translation>
    </message>
</context>
<context>
    <name>TrafficRecorder</name>
    <message>
        <source>the adapter&apos;s echo of the frame sent</source>
        <translation>适配器对所发送帧的回显</translation>
    </message>
    <message>
        <source>%1 bytes thrown away unread: too many were waiting</source>
        <translation>%1 字节未读即被丢弃：等待的数据过多</translation>
    </message>
    <message>
        <source>and %1 more bytes, not kept</source>
        <translation>另有 %1 字节未保留</translation>
    </message>
</context>
</TS>
