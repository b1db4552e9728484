<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ConfigFile</name>
    <message>
        <source>unknown port (the ports are %1)</source>
        <translation>unbekannter Port (die Ports sind %1)</translation>
    </message>
    <message>
        <source>ID code</source>
        <translation>ID-Code</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>%1 direction</source>
        <translation>%1 Richtung</translation>
    </message>
    <message>
        <source>%1 power-on default</source>
        <translation>%1 Einschaltzustand</translation>
    </message>
</context>
<context>
    <name>DirectionControl</name>
    <message>
        <source>RS485 mode on (%1)</source>
        <translation>RS485-Modus ein (%1)</translation>
    </message>
    <message>
        <source>RS485 mode off (%1)</source>
        <translation>RS485-Modus aus (%1)</translation>
    </message>
    <message>
        <source>%1&apos;s driver has no RS485 mode; USB adapters usually switch direction by themselves: leave rs485 off</source>
        <translation>Der Treiber von %1 hat keinen RS485-Modus; USB-Adapter schalten die Richtung meist selbst um: lassen Sie rs485 auf off</translation>
    </message>
    <message>
        <source>%1&apos;s driver refused these RS485 settings (%2)%3; it holds %4: check the delays and levels the board allows, or leave rs485 off</source>
        <translation>Der Treiber von %1 hat diese RS485-Einstellungen abgelehnt (%2)%3; er behält %4: prüfen Sie die Verzögerungen und Pegel, die die Karte erlaubt, oder lassen Sie rs485 auf off</translation>
    </message>
    <message>
        <source>%1 has no RTS line this program can switch; if its driver has RS485 mode use rs485 kernel, else leave rs485 off</source>
        <translation>%1 hat keine RTS-Leitung, die dieses Programm schalten kann; hat sein Treiber einen RS485-Modus, verwenden Sie rs485 kernel, sonst lassen Sie rs485 auf off</translation>
    </message>
    <message>
        <source>no RS485 mode in its driver</source>
        <translation>kein RS485-Modus im Treiber</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>The port is not open.</source>
        <translation>Der Port ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>%1 sends more than can be read: received bytes past %2 KiB waiting are thrown away (noise, or a gateway that floods the line).</source>
        <translation>%1 sendet mehr, als gelesen werden kann: empfangene Bytes über %2 KiB Wartendes hinaus werden verworfen (Störungen oder ein Gateway, das die Leitung flutet).</translation>
    </message>
    <message>
        <source>%1: the adapter echoes what is sent</source>
        <translation>%1: der Adapter sendet ein Echo des Gesendeten</translation>
    </message>
    <message>
        <source>%1: a reply came without the echo of its command, but echo is on: this adapter does not echo; set echo auto or off</source>
        <translation>%1: eine Antwort kam ohne das Echo ihres Befehls, aber echo ist on: dieser Adapter sendet kein Echo; setzen Sie echo auf auto oder off</translation>
    </message>
</context>
<context>
    <name>FileErrors</name>
    <message>
        <source>no such file</source>
        <translation>Datei nicht vorhanden</translation>
    </message>
    <message>
        <source>is a folder, not %1</source>
        <translation>ist ein Ordner und nicht %1</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>is too large to be %1 (%2 bytes)</source>
        <translation>ist zu groß für %1 (%2 Bytes)</translation>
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
        <translation>Status %1</translation>
    </message>
    <message>
        <source>read input line %1</source>
        <translation>Eingang %1 lesen</translation>
    </message>
    <message>
        <source>read input lines of %1</source>
        <translation>Eingänge von %1 lesen</translation>
    </message>
    <message>
        <source>read all input lines</source>
        <translation>alle Eingänge lesen</translation>
    </message>
    <message>
        <source>read output line %1</source>
        <translation>Ausgang %1 lesen</translation>
    </message>
    <message>
        <source>read output lines of %1</source>
        <translation>Ausgänge von %1 lesen</translation>
    </message>
    <message>
        <source>read all output lines</source>
        <translation>alle Ausgänge lesen</translation>
    </message>
    <message>
        <source>set output line %1 to %2</source>
        <translation>Ausgang %1 auf %2 setzen</translation>
    </message>
    <message>
        <source>set output lines of %1 to %2</source>
        <translation>Ausgänge von %1 auf %2 setzen</translation>
    </message>
    <message>
        <source>set all output lines to %1</source>
        <translation>alle Ausgänge auf %1 setzen</translation>
    </message>
    <message>
        <source>read BIOS</source>
        <translation>BIOS lesen</translation>
    </message>
    <message>
        <source>read status</source>
        <translation>Status lesen</translation>
    </message>
    <message>
        <source>read %1 direction</source>
        <translation>Richtung von %1 lesen</translation>
    </message>
    <message>
        <source>line %1 is %2</source>
        <translation>Leitung %1 ist %2</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 ist %2</translation>
    </message>
    <message>
        <source>%1 direction is %2: %3</source>
        <translation>Richtung von %1 ist %2: %3</translation>
    </message>
    <message>
        <source>write ID code %1</source>
        <translation>ID-Code %1 schreiben</translation>
    </message>
    <message>
        <source>ID code is %1</source>
        <translation>ID-Code ist %1</translation>
    </message>
    <message>
        <source>write bit rate %1</source>
        <translation>Bitrate %1 schreiben</translation>
    </message>
    <message>
        <source>bit rate is %1</source>
        <translation>Bitrate ist %1</translation>
    </message>
    <message>
        <source>write %1 direction %2: %3</source>
        <translation>Richtung %2 für %1 schreiben: %3</translation>
    </message>
    <message>
        <source>write %1 power-on default %2</source>
        <translation>Einschaltzustand %2 für %1 schreiben</translation>
    </message>
    <message>
        <source>%1 power-on default is %2</source>
        <translation>Einschaltzustand von %1 ist %2</translation>
    </message>
    <message>
        <source>read ID code</source>
        <translation>ID-Code lesen</translation>
    </message>
    <message>
        <source>read bit rate</source>
        <translation>Bitrate lesen</translation>
    </message>
    <message>
        <source>read %1 power-on default</source>
        <translation>Einschaltzustand von %1 lesen</translation>
    </message>
    <message>
        <source>all output</source>
        <translation>alle als Ausgang</translation>
    </message>
    <message>
        <source>all input (lines %1)</source>
        <translation>alle als Eingang (Leitungen %1)</translation>
    </message>
    <message>
        <source>bit %1 input (line %2)</source>
        <translation>Bit %1 als Eingang (Leitung %2)</translation>
    </message>
    <message>
        <source>bits %1 input (lines %2)</source>
        <translation>Bits %1 als Eingang (Leitungen %2)</translation>
    </message>
</context>
<context>
    <name>JsonReader</name>
    <message>
        <source>not JSON (%1 at byte %2)</source>
        <translation>kein JSON (%1 bei Byte %2)</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>kein JSON-Objekt</translation>
    </message>
    <message>
        <source>%1: the key appears twice</source>
        <translation>%1: der Schlüssel kommt zweimal vor</translation>
    </message>
    <message>
        <source>%1 is not &quot;%2&quot;</source>
        <translation>%1 ist nicht &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 is newer than this program reads (%2)</source>
        <translation>%1 ist neuer, als dieses Programm lesen kann (%2)</translation>
    </message>
    <message>
        <source>%1 is not a version</source>
        <translation>%1 ist keine Version</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 ist keiner der Werte %2</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>ein Array</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>ein Objekt</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>nichts</translation>
    </message>
    <message>
        <source>unknown key</source>
        <translation>unbekannter Schlüssel</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message>
        <source>%1 is not a string</source>
        <translation>%1 ist keine Zeichenkette</translation>
    </message>
    <message>
        <source>%1 is not a whole number</source>
        <translation>%1 ist keine ganze Zahl</translation>
    </message>
    <message>
        <source>%1 is out of range</source>
        <translation>%1 liegt außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>%1 is not two hexadecimal digits</source>
        <translation>%1 sind nicht zwei Hexadezimalziffern</translation>
    </message>
    <message>
        <source>%1 is not an object</source>
        <translation>%1 ist kein Objekt</translation>
    </message>
    <message>
        <source>a configuration file</source>
        <translation>eine Konfigurationsdatei</translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation>%1 ist kein Array</translation>
    </message>
</context>
<context>
    <name>LineLog</name>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>ein FIFO</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>cannot open log file %1: %2</source>
        <translation>Protokolldatei %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>it is %1, not a regular file (&quot;-&quot; is standard output)</source>
        <translation>es ist %1, keine reguläre Datei (&quot;-&quot; ist die Standardausgabe)</translation>
    </message>
    <message>
        <source>the log on standard output</source>
        <translation>das Log auf der Standardausgabe</translation>
    </message>
    <message>
        <source>the log %1</source>
        <translation>die Protokolldatei %1</translation>
    </message>
    <message>
        <source>cannot write %1: %2; logging stopped</source>
        <translation>%1 kann nicht geschrieben werden: %2; Protokollierung beendet</translation>
    </message>
    <message>
        <source>%1 is not being read (a full pipe?): lines are dropped and counted while it stays full</source>
        <translation>%1 wird nicht gelesen (volle Pipe?): Zeilen werden verworfen und gezählt, solange sie voll bleibt</translation>
    </message>
</context>
<context>
    <name>LineSettings</name>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 ist keiner der Werte %2</translation>
    </message>
    <message>
        <source>%1 is not 0..%2 ms</source>
        <translation>%1 liegt nicht in 0..%2 ms</translation>
    </message>
    <message>
        <source>unknown key (%1)</source>
        <translation>unbekannter Schlüssel (%1)</translation>
    </message>
    <message>
        <source>%1 is not 0 or 1</source>
        <translation>%1 ist nicht 0 oder 1</translation>
    </message>
    <message>
        <source>%1 is not KEY=VALUE</source>
        <translation>%1 ist nicht KEY=VALUE</translation>
    </message>
    <message>
        <source>Who switches an RS485 line&apos;s direction: off (default), kernel, rts.</source>
        <translation>Wer die Richtung einer RS485-Leitung umschaltet: off (Standard), kernel, rts.</translation>
    </message>
    <message>
        <source>RS485 levels and delays: RTS_ON_SEND, RTS_AFTER_SEND, RX_DURING_TX (0|1), RTS_DELAY_BEFORE_SEND, RTS_DELAY_AFTER_SEND (ms).</source>
        <translation>RS485-Pegel und -Verzögerungen: RTS_ON_SEND, RTS_AFTER_SEND, RX_DURING_TX (0|1), RTS_DELAY_BEFORE_SEND, RTS_DELAY_AFTER_SEND (ms).</translation>
    </message>
    <message>
        <source>The adapter&apos;s echo of what is sent: auto (default), on, off.</source>
        <translation>Das Echo des Adapters auf das Gesendete: auto (Standard), on, off.</translation>
    </message>
    <message>
        <source>Quiet time after a reply before the next command (default 0).</source>
        <translation>Ruhezeit nach einer Antwort vor dem nächsten Befehl (Standard 0).</translation>
    </message>
</context>
<context>
    <name>ModuleState</name>
    <message>
        <source>The module&apos;s reply %1 is not a status (00 Ready, 01 Error).</source>
        <translation>Die Antwort %1 des Moduls ist kein Status (00 Ready, 01 Error).</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a direction byte.</source>
        <translation>Die Antwort %1 des Moduls ist kein Richtungsbyte.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the output levels.</source>
        <translation>Die Antwort %1 des Moduls enthält nicht die Ausgangspegel.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the input levels.</source>
        <translation>Die Antwort %1 des Moduls enthält nicht die Eingangspegel.</translation>
    </message>
</context>
<context>
    <name>NetworkAddress</name>
    <message>
        <source>raw TCP</source>
        <translation>rohes TCP</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a network port: %2. Write tcp://HOST:PORT or rfc2217://HOST:PORT.</source>
        <translation>&apos;%1&apos; ist kein Netzwerk-Port: %2. Schreiben Sie tcp://HOST:PORT oder rfc2217://HOST:PORT.</translation>
    </message>
    <message>
        <source>unknown kind</source>
        <translation>unbekannte Art</translation>
    </message>
    <message>
        <source>an IPv6 address needs [ADDRESS]:PORT</source>
        <translation>eine IPv6-Adresse braucht [ADDRESS]:PORT</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no IPv6 address</source>
        <translation>&apos;%1&apos; ist keine IPv6-Adresse</translation>
    </message>
    <message>
        <source>the port number is missing</source>
        <translation>die Portnummer fehlt</translation>
    </message>
    <message>
        <source>an IPv6 address goes in brackets</source>
        <translation>eine IPv6-Adresse steht in eckigen Klammern</translation>
    </message>
    <message>
        <source>the host is missing</source>
        <translation>der Host fehlt</translation>
    </message>
    <message>
        <source>the host has a character a host name cannot have</source>
        <translation>der Host enthält ein Zeichen, das ein Hostname nicht haben kann</translation>
    </message>
    <message>
        <source>the port must be a number from 1 to 65535</source>
        <translation>der Port muss eine Zahl von 1 bis 65535 sein</translation>
    </message>
</context>
<context>
    <name>NetworkAdvice</name>
    <message>
        <source>Nothing listens on %1 (connection refused).
Check the port number and that the gateway serves this port as a TCP server (raw) or with RFC 2217.</source>
        <translation>Auf %1 lauscht nichts (Verbindung abgelehnt).
Prüfen Sie die Portnummer und ob das Gateway diesen Port als TCP-Server (raw) oder mit RFC 2217 bedient.</translation>
    </message>
    <message>
        <source>%1 cannot be reached (no route to the host).
Check the address, that the gateway is on and in this network, and the firewall.</source>
        <translation>%1 ist nicht erreichbar (keine Route zum Host).
Prüfen Sie die Adresse, ob das Gateway eingeschaltet und in diesem Netzwerk ist, und die Firewall.</translation>
    </message>
    <message>
        <source>%1 did not answer within %2 s.
Check that the gateway is on, that the address is right and that no firewall drops the connection.</source>
        <translation>%1 hat nicht innerhalb von %2 s geantwortet.
Prüfen Sie, ob das Gateway eingeschaltet ist, die Adresse stimmt und keine Firewall die Verbindung verwirft.</translation>
    </message>
    <message>
        <source>The host name %1 does not resolve (%2).
Check the name, or use the gateway&apos;s IP address.</source>
        <translation>Der Hostname %1 lässt sich nicht auflösen (%2).
Prüfen Sie den Namen oder verwenden Sie die IP-Adresse des Gateways.</translation>
    </message>
    <message>
        <source>The host name %1 was not resolved within %2 s (%3): the name server does not answer.
Check the network&apos;s name server, or use the gateway&apos;s IP address.</source>
        <translation>Der Hostname %1 wurde nicht innerhalb von %2 s aufgelöst (%3): der Nameserver antwortet nicht.
Prüfen Sie den Nameserver des Netzwerks oder verwenden Sie die IP-Adresse des Gateways.</translation>
    </message>
    <message>
        <source>%1 closed the connection at once: another client may hold the gateway.
Many gateways take one client at a time: close the other program or session, or check the gateway&apos;s connection settings.</source>
        <translation>%1 hat die Verbindung sofort geschlossen: möglicherweise belegt ein anderer Client das Gateway.
Viele Gateways nehmen nur einen Client gleichzeitig an: schließen Sie das andere Programm oder die andere Sitzung, oder prüfen Sie die Verbindungseinstellungen des Gateways.</translation>
    </message>
    <message>
        <source>The gateway at %1 refused the rate %2 bit/s.
Check the rates the gateway supports, or choose another rate.</source>
        <translation>Das Gateway unter %1 hat die Bitrate %2 bit/s abgelehnt.
Prüfen Sie die Bitraten, die das Gateway unterstützt, oder wählen Sie eine andere Bitrate.</translation>
    </message>
    <message>
        <source>The gateway at %1 did not confirm the line settings within %2 s.
Check that the port is in RFC 2217 (Telnet COM port control) mode, or use tcp:// for a raw TCP port.</source>
        <translation>Das Gateway unter %1 hat die Leitungseinstellungen nicht innerhalb von %2 s bestätigt.
Prüfen Sie, ob der Port im Modus RFC 2217 (Telnet COM Port Control) ist, oder verwenden Sie tcp:// für einen rohen TCP-Port.</translation>
    </message>
    <message>
        <source>The connection to %1 dropped.
Check the network cable, the gateway&apos;s power and whether another client took it over.</source>
        <translation>Die Verbindung zu %1 ist abgebrochen.
Prüfen Sie das Netzwerkkabel, die Stromversorgung des Gateways und ob ein anderer Client es übernommen hat.</translation>
    </message>
</context>
<context>
    <name>NetworkPort</name>
    <message>
        <source>%1 bit/s is no rate</source>
        <translation>%1 bit/s ist keine Bitrate</translation>
    </message>
    <message>
        <source>%1: a gateway switches its line&apos;s direction itself: leave rs485 off</source>
        <translation>%1: ein Gateway schaltet die Richtung seiner Leitung selbst um: lassen Sie rs485 auf off</translation>
    </message>
</context>
<context>
    <name>PortDetails</name>
    <message>
        <source>Network port (%1)
Host: %2
Port: %3</source>
        <translation>Netzwerk-Port (%1)
Host: %2
Port: %3</translation>
    </message>
    <message>
        <source>
Address: %1</source>
        <translation>
Adresse: %1</translation>
    </message>
    <message>
        <source>
The bit rate is set in the gateway</source>
        <translation>
Die Bitrate wird im Gateway eingestellt</translation>
    </message>
    <message>
        <source>Virtual port -&gt; %1</source>
        <translation>Virtueller Port -&gt; %1</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>Hersteller</translation>
    </message>
    <message>
        <source>Product</source>
        <translation>Produkt</translation>
    </message>
    <message>
        <source>USB vendor id</source>
        <translation>USB-Hersteller-ID</translation>
    </message>
    <message>
        <source>USB product id</source>
        <translation>USB-Produkt-ID</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>Treiber</translation>
    </message>
</context>
<context>
    <name>PortDoctor</name>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (Prozess %2)</translation>
    </message>
    <message>
        <source>
%1 has mode %2: its group &quot;%3&quot; may not read and write it. Have the device made readable and writable for the group (mode 0660), for example by a udev rule.</source>
        <translation>
%1 hat den Modus %2: seine Gruppe &quot;%3&quot; darf es nicht lesen und schreiben. Lassen Sie das Gerät für die Gruppe lesbar und schreibbar machen (Modus 0660), zum Beispiel mit einer udev-Regel.</translation>
    </message>
    <message>
        <source>
%1 has mode %2 and this program has its group &quot;%3&quot;, yet access was refused: an access control list or a security module may forbid it.</source>
        <translation>
%1 hat den Modus %2 und dieses Programm hat seine Gruppe &quot;%3&quot;, dennoch wurde der Zugriff verweigert: eine Zugriffssteuerungsliste oder ein Sicherheitsmodul verbietet ihn möglicherweise.</translation>
    </message>
    <message>
        <source>
Your user %1 is in the group &quot;%2&quot; of %3, but this login is older than that membership. Log out and in again (or start the program from &quot;newgrp %2&quot;).</source>
        <translation>
Ihr Benutzer %1 ist in der Gruppe &quot;%2&quot; von %3, aber diese Anmeldung ist älter als die Mitgliedschaft. Melden Sie sich ab und wieder an (oder starten Sie das Programm aus &quot;newgrp %2&quot;).</translation>
    </message>
    <message>
        <source>
%1 belongs to the group &quot;%2&quot;, and your user %3 is not in it. Add it (sudo usermod -aG %2 $USER) and log in again.</source>
        <translation>
%1 gehört zur Gruppe &quot;%2&quot;, und Ihr Benutzer %3 ist nicht darin. Fügen Sie ihn hinzu (sudo usermod -aG %2 $USER) und melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>
%1 is running; it is known to grab new USB serial adapters. Stop it (sudo systemctl stop %2) or keep it off (sudo systemctl mask %2).</source>
        <translation>
%1 läuft; es ist dafür bekannt, neue USB-Seriell-Adapter zu belegen. Beenden Sie es (sudo systemctl stop %2) oder schalten Sie es dauerhaft ab (sudo systemctl mask %2).</translation>
    </message>
    <message>
        <source>
Another program holds %1. Close it and try again.</source>
        <translation>
Ein anderes Programm belegt %1. Schließen Sie es und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>
%1 is held by %2. Close that program and try again.</source>
        <translation>
%1 wird von %2 belegt. Schließen Sie dieses Programm und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>
Too many open files: %1 (ulimit -n). Close other ports, windows or programs, or raise the limit, and try again.</source>
        <translation>
Zu viele offene Dateien: %1 (ulimit -n). Schließen Sie andere Ports, Fenster oder Programme oder erhöhen Sie das Limit, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>this program has used up its limit of open files</source>
        <translation>dieses Programm hat sein Limit an offenen Dateien ausgeschöpft</translation>
    </message>
    <message>
        <source>the system has used up its open files</source>
        <translation>das System hat seine offenen Dateien ausgeschöpft</translation>
    </message>
    <message>
        <source>
No such port: %1. %2</source>
        <translation>
Kein solcher Port: %1. %2</translation>
    </message>
    <message>
        <source>No port is there now.</source>
        <translation>Derzeit ist kein Port vorhanden.</translation>
    </message>
    <message>
        <source>The ports there are now: %1.</source>
        <translation>Derzeit vorhandene Ports: %1.</translation>
    </message>
    <message>
        <source>
The port %1 was there when the list was made and is gone now: it was unplugged, or its simulator ended. Plug it in again (or restart the simulator) and pick it again from the list.</source>
        <translation>
Der Port %1 war beim Erstellen der Liste vorhanden und ist jetzt weg: er wurde abgesteckt, oder sein Simulator wurde beendet. Stecken Sie ihn wieder ein (oder starten Sie den Simulator neu) und wählen Sie ihn erneut aus der Liste.</translation>
    </message>
</context>
<context>
    <name>PortErrors</name>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation>Verbindung zu %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>Connection to %1 lost: %2</source>
        <translation>Verbindung zu %1 verloren: %2</translation>
    </message>
    <message>
        <source>The port is not open</source>
        <translation>Der Port ist nicht geöffnet</translation>
    </message>
    <message>
        <source>%1 was unplugged or its other end went away</source>
        <translation>%1 wurde abgesteckt oder seine Gegenseite ist verschwunden</translation>
    </message>
</context>
<context>
    <name>SiteFile</name>
    <message>
        <source>is empty</source>
        <translation>ist leer</translation>
    </message>
    <message>
        <source>%1 holds a control character</source>
        <translation>%1 enthält ein Steuerzeichen</translation>
    </message>
    <message>
        <source>longer than %1 characters</source>
        <translation>länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>%1 is not 0 or 1</source>
        <translation>%1 ist nicht 0 oder 1</translation>
    </message>
    <message>
        <source>%1 reads as a line; a tag needs a name</source>
        <translation>%1 liest sich als Leitung; ein Tag braucht einen Namen</translation>
    </message>
    <message>
        <source>%1 is not &quot;input&quot; or &quot;output&quot;</source>
        <translation>%1 ist nicht &quot;input&quot; oder &quot;output&quot;</translation>
    </message>
    <message>
        <source>only an input line has one</source>
        <translation>nur ein Eingang hat diesen Schlüssel</translation>
    </message>
    <message>
        <source>only an output line has one</source>
        <translation>nur ein Ausgang hat diesen Schlüssel</translation>
    </message>
    <message>
        <source>%1 is not a line &quot;01&quot;..&quot;40&quot;</source>
        <translation>%1 ist keine Leitung &quot;01&quot;..&quot;40&quot;</translation>
    </message>
    <message>
        <source>%1 is not an address &quot;01&quot;..&quot;32&quot;</source>
        <translation>%1 ist keine Adresse &quot;01&quot;..&quot;32&quot;</translation>
    </message>
    <message>
        <source>not a line &quot;01&quot;..&quot;40&quot;</source>
        <translation>keine Leitung &quot;01&quot;..&quot;40&quot;</translation>
    </message>
    <message>
        <source>line %1 is not in lines</source>
        <translation>Leitung %1 steht nicht in lines</translation>
    </message>
    <message>
        <source>line %1 is not an input</source>
        <translation>Leitung %1 ist kein Eingang</translation>
    </message>
    <message>
        <source>module %1</source>
        <translation>Modul %1</translation>
    </message>
    <message>
        <source>module %1 on %2 is already modules[%3]</source>
        <translation>Modul %1 an %2 ist bereits modules[%3]</translation>
    </message>
    <message>
        <source>%1 is already the tag of %2</source>
        <translation>%1 ist bereits das Tag von %2</translation>
    </message>
    <message>
        <source>a site file</source>
        <translation>eine Anlagendatei</translation>
    </message>
</context>
<context>
    <name>TrafficLog</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>TrafficRecorder</name>
    <message>
        <source>the adapter&apos;s echo of the frame sent</source>
        <translation>das Echo des Adapters auf den gesendeten Frame</translation>
    </message>
    <message>
        <source>%1 bytes thrown away unread: too many were waiting</source>
        <translation>%1 Bytes ungelesen verworfen: zu viele warteten</translation>
    </message>
    <message>
        <source>and %1 more bytes, not kept</source>
        <translation>und %1 weitere Bytes, nicht aufbewahrt</translation>
    </message>
</context>
</TS>
