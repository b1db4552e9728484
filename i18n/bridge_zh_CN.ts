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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program&apos;s version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The bus&apos;s configuration (JSON, format telvora-bridge-config).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: %1 --config FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>needs --config FILE and nothing else</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>pollMs: %1 ms is faster than the line allows for %n module(s) at their rates; polling every %2 ms</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>broker.caFile: %1 is not a readable file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>broker %1:%2, topics under %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus TCP on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web on %1 (read-only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>bus %1 on %2, %n module(s), polling every %3 ms, %4</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BridgeText</name>
    <message>
        <source>connected to the broker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>broker: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: a retained command is ignored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: ignored, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 distinct commands ignored within a minute; the rest of them are not reported</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BusText</name>
    <message>
        <source>module &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>give ID[@RATE], for example 05 or 17@19200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the ID is 01-32</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rate is one of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module ID %1 is given twice; every module on a line needs its own</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigText</name>
    <message>
        <source>%1 is not a topic prefix (levels without +, #, empty levels or a leading $ or /)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a topic prefix: it %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>names no module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 modules; a line has at most %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not an address &quot;01&quot;..&quot;32&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is named twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a password is never kept in the configuration; name a file that holds it in broker.passwordFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a TCP port 1..65535 (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a client id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a client id: it %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>needs broker.user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not %2..%3 (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a token is never kept in the configuration; name a file that holds it in http.tokenFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is missing: HTTPS needs both http.certFile and http.keyFile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing (off, kernel or rts)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not 0..%2 ms (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not JSON (%1 at byte %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not &quot;%2&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is newer than this program reads (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not 1..%2 ms (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not %2..%3 ms (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a bus id (1 to %2 letters, digits, &apos;_&apos; or &apos;-&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a %1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>holds no %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 can be read by every user of this machine; make it readable by the bridge&apos;s user only (chmod 600)</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>auto (the line&apos;s rate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no program on the line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program talks at %1 bit/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program talks at a rate no module uses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line: %1, pace %2, echo %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 of %2: mode %3, address %4, ID code %5, baud rate %6, listens at %7 bit/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ports           P0 P1 P2 P4 P5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>direction       %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>power-on        %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>output latch    %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>input level     %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>demo %1, commands dropped while busy %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pace auto: the rate the program sets on the line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no module with ID code %1 on the line (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is for the whole line, not for one module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module with ID code %1 is in setup mode; one module at a time has its set-up jumper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>setup mode: answering the register protocol at %1 bit/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run mode: ID code %1 gives no address, no monitor frame is answered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>outputs at their power-on defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no loopbacks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another module on the line has ID code %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID code %1, run-mode address %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dropping every reply number %1, %2, ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>split into %1 pieces, %2 ms apart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; &quot;help&quot; lists them</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileText</name>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the folder %2 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a link to %2, which does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a loop of links</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModbusText</name>
    <message>
        <source>modbus: the Modbus library could not be set up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>modbus.listen: cannot listen on %1 port %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 port %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>modbus: refused %1: %2 clients are connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>idle for %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>modbus: closed %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a Modbus TCP request (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the request could not be handed over: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>malformed request (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MqttText</name>
    <message>
        <source>last will: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connection lost: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broker closed the connection again right after accepting it: another client with the client id %1 may be taking the session over (two bridges with one broker.clientId?), or the broker restarted or refuses this client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broker refuses a publish: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broker refuses a subscription, commands will not arrive: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another client connected with the client id %1 and took the session over (two bridges with one broker.clientId?)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the session was taken over again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broker disconnected: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is longer than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has a control character or a Unicode non-character (%1) at position %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is not text MQTT takes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is not a topic to publish on (+ or #)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the broker did not answer within the keep-alive time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>libmosquitto error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (reason code %2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PollerText</name>
    <message>
        <source>no such module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 is offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1 of module %2 is an input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 sent levels that mean nothing: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 kept line %2 at %3 when asked for %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 did not answer a switch request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 answers again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 does not answer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortText</name>
    <message>
        <source>&quot;%1&quot; is not a usable port name (letters, digits, - _ .)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot lock %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is served by another simulator that is still running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot lock %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 exists and is not a link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 already names %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot replace %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PtyText</name>
    <message>
        <source>cannot watch %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReplayText</name>
    <message>
        <source>%1  asked %2 times, %3 recorded, repeating the last reply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1  asked %2 times, %3 recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot replay: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes (%3 bytes); replay a shorter log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot replay: %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot replay: %1 is larger than %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>longer than %1 bytes; not a line of a traffic log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1:%2: the last line was cut in the middle (the program was stopped while writing it); replaying the lines before it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a JSON object (%1 at column %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: holds no command (no &quot;tx&quot; frame)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;kind&quot; must be &quot;frame&quot;, &quot;timeout&quot;, &quot;dropped&quot; or &quot;echo&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;t_us&quot; must be a whole number of microseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;dir&quot; is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;dir&quot; must be &quot;tx&quot; or &quot;rx&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;text&quot; is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;text&quot; must be a string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;text&quot; is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;latency_us&quot; must be a whole number of microseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is earlier than that of its command on line %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SimText</name>
    <message>
        <source>setup mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run mode, ID code %1 gives no address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replaying a traffic log: status (each command&apos;s turns), quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error: a replay takes only status, help and quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plays TELVORA remote I/O modules on one line, a pseudo-terminal registered as a virtual port.
Type &quot;help&quot; on standard input for the control commands while it runs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual port name (default sim0).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A module on the line, repeatable: ID code 01-32, rate 1200-115200 (default 9600).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>run (monitor protocol, default) or setup (register protocol); the first module.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store the ID code for run-mode address NN (01-32).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store any ID code, two hex digits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input levels at start, repeatable: LINE=0|1 or PORT=HH (P0..P5).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wire output OUT to input IN in the field, repeatable: OUT=IN (lines 1-40).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Walk a low level across the input lines.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Milliseconds per demo step (default 200).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wire timing: RATE bit/s, or auto for the configured rate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append one JSON line per frame to FILE (- for standard output).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load the configuration from FILE and save it on every write.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hear and answer nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start every reply MS ms late.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lose every N-th reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send noise bytes before each reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send these bytes (hex) before each reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send replies in N pieces, GAPMS apart (default 10).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replies carry another target field.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An extra CR after each reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hand back every byte the program sends (an adapter that echoes).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play the module of a traffic log written by the programs: each command gets its recorded reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --replay: answer at once, not after the recorded latency.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument %1; see --help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a usable port name (letters, digits, - _ .)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--replay plays the module of the log; leave out %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--fast goes with --replay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--address and --id-code are for a single module; with --module give the ID there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot use the state file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the state file %1 holds %2 modules, --module gives %3; give every module or another file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1 keeps ID code %2 at %3 bit/s from the state file (--module %4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: reading %1 (%2 MB)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create a pseudo-terminal: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no private folder for virtual ports: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot set up signal handling: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>configuration not saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error: control line longer than %1 bytes, ignored whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: port %1 -&gt; %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands, answered at once); &quot;help&quot; lists the commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands); &quot;help&quot; lists the commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: %1; &quot;help&quot; lists the commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: module %1 of %2: %3, listening at %4 bit/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telvora-sim: &quot;module ID COMMAND&quot; picks a module, &quot;help&quot; lists the commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 log lines were dropped: nobody read standard output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 log lines were not written: logging stopped at the first failed write</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StateText</name>
    <message>
        <source>%1 is not an array of %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not 0..7 (out of range)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>needs 1 to %1 modules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is module %2&apos;s ID code too; each module needs its own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TopicText</name>
    <message>
        <source>not a topic of this bus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no module %1 on this bus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no line %1 (lines are 01..40)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a command topic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>payload &quot;%1&quot; is not 0, 1, OFF or ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not published, MQTT refuses the topic %1: it %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebText</name>
    <message>
        <source>http.listen: cannot listen on %1 port %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web: %1 connections already (http.maxClients); more are turned away until some close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>does not read its updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answers no ping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web: a page viewer at %1 %2; dropped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed (%3 more since the last one told)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>http.listen: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>http.certFile: %1 holds no PEM certificate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>http.keyFile: %1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>http.keyFile: %1 holds no unencrypted PEM private key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a request head longer than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an HTTP/1.x request line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a malformed header line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a body in chunks (Transfer-Encoding)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a Content-Length that is no number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a body longer than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
