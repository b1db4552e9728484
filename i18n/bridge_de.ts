<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BridgeMain</name>
    <message>
        <source>Bridges the TELVORA modules of one RS485 bus to an MQTT broker: retained state per module
and line, switch commands on &lt;prefix&gt;/&lt;id&gt;/line/NN/set and &lt;prefix&gt;/&lt;id&gt;/all/set,
availability with a last will, Home Assistant discovery.

The bus is named by the configuration file&apos;s base name (hall-a.json: hall-a).
Stops on SIGTERM or SIGINT after publishing its state as offline.

Exit status: 0 stopped, 2 bad usage or a bad configuration.</source>
        <translation>Verbindet die TELVORA-Module eines RS485-Busses mit einem MQTT-Broker: Zustand je Modul und
Leitung als Retained-Nachricht, Schaltbefehle auf &lt;prefix&gt;/&lt;id&gt;/line/NN/set und &lt;prefix&gt;/&lt;id&gt;/all/set,
Verfügbarkeit mit Last Will, Home-Assistant-Discovery.

Der Bus heißt nach dem Basisnamen der Konfigurationsdatei (hall-a.json: hall-a).
Endet bei SIGTERM oder SIGINT, nachdem er seinen Zustand als offline veröffentlicht hat.

Exit-Status: 0 beendet, 2 falscher Aufruf oder fehlerhafte Konfiguration.</translation>
    </message>
    <message>
        <source>This help.</source>
        <translation>Diese Hilfe.</translation>
    </message>
    <message>
        <source>The program&apos;s version.</source>
        <translation>Die Version des Programms.</translation>
    </message>
    <message>
        <source>The bus&apos;s configuration (JSON, format telvora-bridge-config).</source>
        <translation>Die Konfiguration des Busses (JSON, Format telvora-bridge-config).</translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation>Die Sprache der Meldungen: %1 (Vorgabe: die des Gebietsschemas).</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>Siehe &apos;%1 --help&apos;.</translation>
    </message>
    <message>
        <source>Usage: %1 --config FILE</source>
        <translation>Aufruf: %1 --config FILE</translation>
    </message>
    <message>
        <source>needs --config FILE and nothing else</source>
        <translation>braucht --config FILE und sonst nichts</translation>
    </message>
    <message numerus="yes">
        <source>pollMs: %1 ms is faster than the line allows for %n module(s) at their rates; polling every %2 ms</source>
        <translation>
            <numerusform>pollMs: %1 ms ist schneller, als die Leitung für %n Modul bei seiner Bitrate erlaubt; Abfrage alle %2 ms</numerusform>
            <numerusform>pollMs: %1 ms ist schneller, als die Leitung für %n Module bei ihren Bitraten erlaubt; Abfrage alle %2 ms</numerusform>
        </translation>
    </message>
    <message>
        <source>broker.caFile: %1 is not a readable file</source>
        <translation>broker.caFile: %1 ist keine lesbare Datei</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>stopping</source>
        <translation>wird beendet</translation>
    </message>
    <message>
        <source>broker %1:%2, topics under %3</source>
        <translation>Broker %1:%2, Topics unter %3</translation>
    </message>
    <message>
        <source>Modbus TCP on %1</source>
        <translation>Modbus TCP auf %1</translation>
    </message>
    <message>
        <source>web on %1 (read-only)</source>
        <translation>Web auf %1 (nur lesen)</translation>
    </message>
    <message>
        <source>web on %1</source>
        <translation>Web auf %1</translation>
    </message>
    <message numerus="yes">
        <source>bus %1 on %2, %n module(s), polling every %3 ms, %4</source>
        <translation>
            <numerusform>Bus %1 an %2, %n Modul, Abfrage alle %3 ms, %4</numerusform>
            <numerusform>Bus %1 an %2, %n Module, Abfrage alle %3 ms, %4</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>BridgeText</name>
    <message>
        <source>connected to the broker</source>
        <translation>mit dem Broker verbunden</translation>
    </message>
    <message>
        <source>broker: %1</source>
        <translation>Broker: %1</translation>
    </message>
    <message>
        <source>%1: a retained command is ignored</source>
        <translation>%1: ein Retained-Befehl wird ignoriert</translation>
    </message>
    <message>
        <source>%1: ignored, %2</source>
        <translation>%1: ignoriert, %2</translation>
    </message>
    <message>
        <source>more than %1 distinct commands ignored within a minute; the rest of them are not reported</source>
        <translation>mehr als %1 verschiedene Befehle innerhalb einer Minute ignoriert; die übrigen werden nicht gemeldet</translation>
    </message>
</context>
<context>
    <name>BusText</name>
    <message>
        <source>module &quot;%1&quot;: %2</source>
        <translation>Modul &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>give ID[@RATE], for example 05 or 17@19200</source>
        <translation>geben Sie ID[@RATE] an, zum Beispiel 05 oder 17@19200</translation>
    </message>
    <message>
        <source>the ID is 01-32</source>
        <translation>die ID ist 01-32</translation>
    </message>
    <message>
        <source>the rate is one of %1</source>
        <translation>die Bitrate ist eine von %1</translation>
    </message>
    <message>
        <source>module ID %1 is given twice; every module on a line needs its own</source>
        <translation>Modul-ID %1 ist doppelt angegeben; jedes Modul einer Leitung braucht seine eigene</translation>
    </message>
</context>
<context>
    <name>ConfigText</name>
    <message>
        <source>%1 is not a topic prefix (levels without +, #, empty levels or a leading $ or /)</source>
        <translation>%1 ist kein Topic-Präfix (Ebenen ohne +, #, leere Ebenen oder führendes $ oder /)</translation>
    </message>
    <message>
        <source>%1 is not a topic prefix: it %2</source>
        <translation>%1 ist kein Topic-Präfix: es %2</translation>
    </message>
    <message>
        <source>%1 is not an array</source>
        <translation>%1 ist kein Array</translation>
    </message>
    <message>
        <source>names no module</source>
        <translation>nennt kein Modul</translation>
    </message>
    <message>
        <source>%1 modules; a line has at most %2</source>
        <translation>%1 Module; eine Leitung hat höchstens %2</translation>
    </message>
    <message>
        <source>%1 is not an address &quot;01&quot;..&quot;32&quot;</source>
        <translation>%1 ist keine Adresse &quot;01&quot;..&quot;32&quot;</translation>
    </message>
    <message>
        <source>%1 is named twice</source>
        <translation>%1 ist doppelt genannt</translation>
    </message>
    <message>
        <source>%1 is not one of %2</source>
        <translation>%1 ist keiner der Werte %2</translation>
    </message>
    <message>
        <source>is empty</source>
        <translation>ist leer</translation>
    </message>
    <message>
        <source>a password is never kept in the configuration; name a file that holds it in broker.passwordFile</source>
        <translation>ein Passwort steht nie in der Konfiguration; nennen Sie in broker.passwordFile eine Datei, die es enthält</translation>
    </message>
    <message>
        <source>%1 is not a TCP port 1..65535 (out of range)</source>
        <translation>%1 ist kein TCP-Port 1..65535 (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>%1 is not a client id</source>
        <translation>%1 ist keine Client-ID</translation>
    </message>
    <message>
        <source>%1 is not a client id: it %2</source>
        <translation>%1 ist keine Client-ID: sie %2</translation>
    </message>
    <message>
        <source>needs broker.user</source>
        <translation>erfordert broker.user</translation>
    </message>
    <message>
        <source>%1 is not %2..%3 (out of range)</source>
        <translation>%1 ist nicht %2..%3 (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>a token is never kept in the configuration; name a file that holds it in http.tokenFile</source>
        <translation>ein Token steht nie in der Konfiguration; nennen Sie in http.tokenFile eine Datei, die es enthält</translation>
    </message>
    <message>
        <source>is missing: HTTPS needs both http.certFile and http.keyFile</source>
        <translation>fehlt: HTTPS braucht sowohl http.certFile als auch http.keyFile</translation>
    </message>
    <message>
        <source>missing (off, kernel or rts)</source>
        <translation>fehlt (off, kernel oder rts)</translation>
    </message>
    <message>
        <source>%1 is not 0..%2 ms (out of range)</source>
        <translation>%1 ist nicht 0..%2 ms (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>not JSON (%1 at byte %2)</source>
        <translation>kein JSON (%1 bei Byte %2)</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>kein JSON-Objekt</translation>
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
        <source>%1 is not 1..%2 ms (out of range)</source>
        <translation>%1 ist nicht 1..%2 ms (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>%1 is not %2..%3 ms (out of range)</source>
        <translation>%1 ist nicht %2..%3 ms (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>%1 is not a bus id (1 to %2 letters, digits, &apos;_&apos; or &apos;-&apos;)</source>
        <translation>%1 ist keine Bus-ID (1 bis %2 Buchstaben, Ziffern, &apos;_&apos; oder &apos;-&apos;)</translation>
    </message>
    <message>
        <source>password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>a %1 file</source>
        <translation>eine %1-Datei</translation>
    </message>
    <message>
        <source>holds no %1</source>
        <translation>enthält kein %1</translation>
    </message>
    <message>
        <source>%1: %2 can be read by every user of this machine; make it readable by the bridge&apos;s user only (chmod 600)</source>
        <translation>%1: %2 kann von jedem Benutzer dieses Rechners gelesen werden; machen Sie die Datei nur für den Benutzer der Bridge lesbar (chmod 600)</translation>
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
        <translation>module ID COMMAND     COMMAND auf das Modul mit diesem ID-Code anwenden (sonst das erste)
mode run|setup        das Monitor- (run) oder das Registerprotokoll (setup) beantworten
input LINE 0|1        Eingangspegel der Leitung 1-40
input PORT HH         Eingangspegel von P0 P1 P2 P4 P5 als zwei Hex-Ziffern
demo on|off [MS]      einen Low-Pegel über die Eingangsleitungen wandern lassen
loopback OUT IN       Eingang IN folgt Ausgang OUT (IN 0 entfernt; loopback off)
reset                 neu einschalten: Ausgänge nehmen ihren Einschaltzustand an
address NN            den ID-Code für die Betriebsadresse 01-32 speichern
id-code HH            einen beliebigen ID-Code speichern (außerhalb 01-32: keine Monitoradresse)
silent on|off         nichts hören und nichts beantworten
delay MS              jede Antwort MS ms später beginnen (0 = aus)
drop N                jede N-te Antwort verlieren (0 = aus)
noise on|off|HEX      Bytes vor jeder Antwort senden (HEX: eigene Bytes)
split N[:GAPMS]       Antworten in N Stücken senden, GAPMS auseinander (0 = aus)
wrong-address on|off  Antworten tragen ein anderes Zielfeld
stray-cr on|off       ein zusätzliches CR nach jeder Antwort
pace off|auto|RATE    Leitungstiming: aus, die Bitrate des Programms oder RATE bit/s
echo on|off           die Leitung gibt jedes Byte zurück, das das Programm sendet
status                Leitung, Module und ihre Schalter zeigen
help                  diese Liste
quit                  den Simulator beenden</translation>
    </message>
    <message>
        <source>auto (the line&apos;s rate)</source>
        <translation>auto (die Bitrate der Leitung)</translation>
    </message>
    <message>
        <source>no program on the line</source>
        <translation>kein Programm an der Leitung</translation>
    </message>
    <message>
        <source>the program talks at %1 bit/s</source>
        <translation>das Programm spricht mit %1 bit/s</translation>
    </message>
    <message>
        <source>the program talks at a rate no module uses</source>
        <translation>das Programm spricht mit einer Bitrate, die kein Modul verwendet</translation>
    </message>
    <message>
        <source>line: %1, pace %2, echo %3</source>
        <translation>Leitung: %1, pace %2, echo %3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>module %1 of %2: mode %3, address %4, ID code %5, baud rate %6, listens at %7 bit/s</source>
        <translation>Modul %1 von %2: Modus %3, Adresse %4, ID-Code %5, Bitrate %6, hört mit %7 bit/s</translation>
    </message>
    <message>
        <source>ports           P0 P1 P2 P4 P5</source>
        <translation>Ports           P0 P1 P2 P4 P5</translation>
    </message>
    <message>
        <source>direction       %1</source>
        <translation>Richtung        %1</translation>
    </message>
    <message>
        <source>power-on        %1</source>
        <translation>Einschaltzust. %1</translation>
    </message>
    <message>
        <source>output latch    %1</source>
        <translation>Ausgangslatch   %1</translation>
    </message>
    <message>
        <source>input level     %1</source>
        <translation>Eingangspegel   %1</translation>
    </message>
    <message>
        <source>demo %1, commands dropped while busy %2</source>
        <translation>demo %1, im Betrieb verworfene Befehle %2</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>Aufruf: %1</translation>
    </message>
    <message>
        <source>pace auto: the rate the program sets on the line</source>
        <translation>pace auto: die Bitrate, die das Programm an der Leitung einstellt</translation>
    </message>
    <message>
        <source>no module with ID code %1 on the line (%2)</source>
        <translation>kein Modul mit ID-Code %1 an der Leitung (%2)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is for the whole line, not for one module</source>
        <translation>&quot;%1&quot; gilt für die ganze Leitung, nicht für ein Modul</translation>
    </message>
    <message>
        <source>the module with ID code %1 is in setup mode; one module at a time has its set-up jumper</source>
        <translation>das Modul mit ID-Code %1 ist im Setup-Modus; nur ein Modul zur Zeit hat seinen Setup-Jumper gesteckt</translation>
    </message>
    <message>
        <source>setup mode: answering the register protocol at %1 bit/s</source>
        <translation>Setup-Modus: beantwortet das Registerprotokoll mit %1 bit/s</translation>
    </message>
    <message>
        <source>run mode: ID code %1 gives no address, no monitor frame is answered</source>
        <translation>Betriebsmodus: ID-Code %1 ergibt keine Adresse, kein Monitor-Frame wird beantwortet</translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation>Betriebsmodus, Adresse %1</translation>
    </message>
    <message>
        <source>outputs at their power-on defaults</source>
        <translation>Ausgänge in ihrem Einschaltzustand</translation>
    </message>
    <message>
        <source>no loopbacks</source>
        <translation>keine Schleifen</translation>
    </message>
    <message>
        <source>another module on the line has ID code %1</source>
        <translation>ein anderes Modul an der Leitung hat den ID-Code %1</translation>
    </message>
    <message>
        <source>ID code %1, run-mode address %2</source>
        <translation>ID-Code %1, Betriebsadresse %2</translation>
    </message>
    <message>
        <source>dropping every reply number %1, %2, ...</source>
        <translation>verwirft die Antworten Nummer %1, %2, ...</translation>
    </message>
    <message>
        <source>split into %1 pieces, %2 ms apart</source>
        <translation>geteilt in %1 Stücke, %2 ms auseinander</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; &quot;help&quot; lists them</source>
        <translation>unbekannter Befehl &quot;%1&quot;; &quot;help&quot; listet sie auf</translation>
    </message>
</context>
<context>
    <name>FileText</name>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 ist größer als %2 Bytes</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file</source>
        <translation>%1 ist %2, keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1: the folder %2 does not exist</source>
        <translation>%1: der Ordner %2 existiert nicht</translation>
    </message>
    <message>
        <source>%1 is a link to %2, which does not exist</source>
        <translation>%1 ist ein Link auf %2, das nicht existiert</translation>
    </message>
    <message>
        <source>%1 is a loop of links</source>
        <translation>%1 ist eine Schleife von Links</translation>
    </message>
</context>
<context>
    <name>ListenText</name>
    <message>
        <source>is not ADDRESS:PORT</source>
        <translation>hat nicht die Form ADRESSE:PORT</translation>
    </message>
    <message>
        <source>%1 is not an IP address</source>
        <translation>%1 ist keine IP-Adresse</translation>
    </message>
    <message>
        <source>the port is a number from 0 to 65535</source>
        <translation>der Port ist eine Zahl von 0 bis 65535</translation>
    </message>
</context>
<context>
    <name>ModbusText</name>
    <message>
        <source>modbus: the Modbus library could not be set up</source>
        <translation>modbus: die Modbus-Bibliothek konnte nicht eingerichtet werden</translation>
    </message>
    <message>
        <source>modbus.listen: cannot listen on %1 port %2: %3</source>
        <translation>modbus.listen: kann nicht auf %1 Port %2 lauschen: %3</translation>
    </message>
    <message>
        <source>%1 port %2</source>
        <translation>%1 Port %2</translation>
    </message>
    <message>
        <source>modbus: refused %1: %2 clients are connected</source>
        <translation>modbus: %1 abgewiesen: %2 Clients sind verbunden</translation>
    </message>
    <message>
        <source>idle for %1 s</source>
        <translation>seit %1 s untätig</translation>
    </message>
    <message>
        <source>modbus: closed %1: %2</source>
        <translation>modbus: %1 geschlossen: %2</translation>
    </message>
    <message>
        <source>not a Modbus TCP request (%1)</source>
        <translation>keine Modbus-TCP-Anfrage (%1)</translation>
    </message>
    <message>
        <source>the request could not be handed over: %1</source>
        <translation>die Anfrage konnte nicht übergeben werden: %1</translation>
    </message>
    <message>
        <source>malformed request (%1)</source>
        <translation>fehlerhafte Anfrage (%1)</translation>
    </message>
</context>
<context>
    <name>MqttText</name>
    <message>
        <source>last will: %1</source>
        <translation>Last Will: %1</translation>
    </message>
    <message>
        <source>connection lost: %1</source>
        <translation>Verbindung verloren: %1</translation>
    </message>
    <message>
        <source>the broker closed the connection again right after accepting it: another client with the client id %1 may be taking the session over (two bridges with one broker.clientId?), or the broker restarted or refuses this client</source>
        <translation>der Broker hat die Verbindung gleich nach dem Annehmen wieder geschlossen: vielleicht übernimmt ein anderer Client mit der Client-ID %1 die Sitzung (zwei Bridges mit einer broker.clientId?), oder der Broker wurde neu gestartet oder weist diesen Client ab</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgewiesen: %1</translation>
    </message>
    <message>
        <source>the broker refuses a publish: %1</source>
        <translation>der Broker weist eine Veröffentlichung ab: %1</translation>
    </message>
    <message>
        <source>the broker refuses a subscription, commands will not arrive: %1</source>
        <translation>der Broker weist ein Abonnement ab, Befehle kommen nicht an: %1</translation>
    </message>
    <message>
        <source>another client connected with the client id %1 and took the session over (two bridges with one broker.clientId?)</source>
        <translation>ein anderer Client hat sich mit der Client-ID %1 verbunden und die Sitzung übernommen (zwei Bridges mit einer broker.clientId?)</translation>
    </message>
    <message>
        <source>the session was taken over again</source>
        <translation>die Sitzung wurde erneut übernommen</translation>
    </message>
    <message>
        <source>the broker disconnected: %1</source>
        <translation>der Broker hat getrennt: %1</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>getrennt</translation>
    </message>
    <message>
        <source>is longer than %1 bytes</source>
        <translation>ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>has a control character or a Unicode non-character (%1) at position %2</source>
        <translation>enthält an Position %2 ein Steuerzeichen oder ein Unicode-Nichtzeichen (%1)</translation>
    </message>
    <message>
        <source>is not text MQTT takes</source>
        <translation>ist kein Text, den MQTT annimmt</translation>
    </message>
    <message>
        <source>is not a topic to publish on (+ or #)</source>
        <translation>ist kein Topic zum Veröffentlichen (+ oder #)</translation>
    </message>
    <message>
        <source>the broker did not answer within the keep-alive time</source>
        <translation>der Broker hat innerhalb der Keep-Alive-Zeit nicht geantwortet</translation>
    </message>
    <message>
        <source>libmosquitto error %1</source>
        <translation>libmosquitto-Fehler %1</translation>
    </message>
    <message>
        <source>%1 (reason code %2)</source>
        <translation>%1 (Reason Code %2)</translation>
    </message>
    <message>
        <source>MQTT client: %1</source>
        <translation>MQTT-Client: %1</translation>
    </message>
</context>
<context>
    <name>PollerText</name>
    <message>
        <source>no such module</source>
        <translation>kein solches Modul</translation>
    </message>
    <message>
        <source>module %1 is offline</source>
        <translation>Modul %1 ist offline</translation>
    </message>
    <message>
        <source>line %1 of module %2 is an input</source>
        <translation>Leitung %1 von Modul %2 ist ein Eingang</translation>
    </message>
    <message>
        <source>module %1 sent levels that mean nothing: %2</source>
        <translation>Modul %1 hat Pegel ohne Bedeutung gesendet: %2</translation>
    </message>
    <message>
        <source>module %1 kept line %2 at %3 when asked for %4</source>
        <translation>Modul %1 hat Leitung %2 auf %3 gelassen, verlangt war %4</translation>
    </message>
    <message>
        <source>module %1 did not answer a switch request</source>
        <translation>Modul %1 hat auf einen Schaltbefehl nicht geantwortet</translation>
    </message>
    <message>
        <source>module %1 answers again</source>
        <translation>Modul %1 antwortet wieder</translation>
    </message>
    <message>
        <source>module %1 does not answer</source>
        <translation>Modul %1 antwortet nicht</translation>
    </message>
</context>
<context>
    <name>PortText</name>
    <message>
        <source>&quot;%1&quot; is not a usable port name (letters, digits, - _ .)</source>
        <translation>&quot;%1&quot; ist kein brauchbarer Portname (Buchstaben, Ziffern, - _ .)</translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation>kein privater Ordner für virtuelle Ports</translation>
    </message>
    <message>
        <source>cannot lock %1: %2</source>
        <translation>kann %1 nicht sperren: %2</translation>
    </message>
    <message>
        <source>%1 is served by another simulator that is still running</source>
        <translation>%1 wird von einem anderen, noch laufenden Simulator bedient</translation>
    </message>
    <message>
        <source>cannot lock %1</source>
        <translation>kann %1 nicht sperren</translation>
    </message>
    <message>
        <source>%1 exists and is not a link</source>
        <translation>%1 existiert und ist kein Link</translation>
    </message>
    <message>
        <source>%1 already names %2</source>
        <translation>%1 bezeichnet bereits %2</translation>
    </message>
    <message>
        <source>cannot replace %1: %2</source>
        <translation>kann %1 nicht ersetzen: %2</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>kann %1 nicht anlegen: %2</translation>
    </message>
</context>
<context>
    <name>PtyText</name>
    <message>
        <source>cannot watch %1: %2</source>
        <translation>kann %1 nicht überwachen: %2</translation>
    </message>
</context>
<context>
    <name>ReplayText</name>
    <message>
        <source>%1  asked %2 times, %3 recorded, repeating the last reply</source>
        <translation>%1  %2-mal gefragt, %3 aufgezeichnet, wiederholt die letzte Antwort</translation>
    </message>
    <message>
        <source>%1  asked %2 times, %3 recorded</source>
        <translation>%1  %2-mal gefragt, %3 aufgezeichnet</translation>
    </message>
    <message>
        <source>cannot replay: %1</source>
        <translation>Wiedergabe nicht möglich: %1</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes (%3 bytes); replay a shorter log</source>
        <translation>%1 ist größer als %2 Bytes (%3 Bytes); spielen Sie ein kürzeres Log ab</translation>
    </message>
    <message>
        <source>cannot replay: %1: %2</source>
        <translation>Wiedergabe nicht möglich: %1: %2</translation>
    </message>
    <message>
        <source>cannot replay: %1 is larger than %2 bytes</source>
        <translation>Wiedergabe nicht möglich: %1 ist größer als %2 Bytes</translation>
    </message>
    <message>
        <source>longer than %1 bytes; not a line of a traffic log</source>
        <translation>länger als %1 Bytes; keine Zeile eines Datenverkehr-Logs</translation>
    </message>
    <message>
        <source>%1:%2: the last line was cut in the middle (the program was stopped while writing it); replaying the lines before it</source>
        <translation>%1:%2: die letzte Zeile ist mittendrin abgeschnitten (das Programm wurde beim Schreiben beendet); die Zeilen davor werden abgespielt</translation>
    </message>
    <message>
        <source>not a JSON object (%1 at column %2)</source>
        <translation>kein JSON-Objekt (%1 in Spalte %2)</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>kein JSON-Objekt</translation>
    </message>
    <message>
        <source>%1: holds no command (no &quot;tx&quot; frame)</source>
        <translation>%1: enthält keinen Befehl (kein &quot;tx&quot;-Frame)</translation>
    </message>
    <message>
        <source>&quot;kind&quot; must be &quot;frame&quot;, &quot;timeout&quot;, &quot;dropped&quot; or &quot;echo&quot;</source>
        <translation>&quot;kind&quot; muss &quot;frame&quot;, &quot;timeout&quot;, &quot;dropped&quot; oder &quot;echo&quot; sein</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is missing</source>
        <translation>&quot;t_us&quot; fehlt</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; must be a whole number of microseconds</source>
        <translation>&quot;t_us&quot; muss eine ganze Zahl von Mikrosekunden sein</translation>
    </message>
    <message>
        <source>&quot;dir&quot; is missing</source>
        <translation>&quot;dir&quot; fehlt</translation>
    </message>
    <message>
        <source>&quot;dir&quot; must be &quot;tx&quot; or &quot;rx&quot;</source>
        <translation>&quot;dir&quot; muss &quot;tx&quot; oder &quot;rx&quot; sein</translation>
    </message>
    <message>
        <source>&quot;text&quot; is missing</source>
        <translation>&quot;text&quot; fehlt</translation>
    </message>
    <message>
        <source>&quot;text&quot; must be a string</source>
        <translation>&quot;text&quot; muss eine Zeichenkette sein</translation>
    </message>
    <message>
        <source>&quot;text&quot; is empty</source>
        <translation>&quot;text&quot; ist leer</translation>
    </message>
    <message>
        <source>&quot;latency_us&quot; must be a whole number of microseconds</source>
        <translation>&quot;latency_us&quot; muss eine ganze Zahl von Mikrosekunden sein</translation>
    </message>
    <message>
        <source>&quot;t_us&quot; is earlier than that of its command on line %1</source>
        <translation>&quot;t_us&quot; liegt vor dem seines Befehls in Zeile %1</translation>
    </message>
</context>
<context>
    <name>SimText</name>
    <message>
        <source>setup mode</source>
        <translation>Setup-Modus</translation>
    </message>
    <message>
        <source>run mode, ID code %1 gives no address</source>
        <translation>Betriebsmodus, ID-Code %1 ergibt keine Adresse</translation>
    </message>
    <message>
        <source>run mode, address %1</source>
        <translation>Betriebsmodus, Adresse %1</translation>
    </message>
    <message>
        <source>Replaying a traffic log: status (each command&apos;s turns), quit</source>
        <translation>Wiedergabe eines Datenverkehr-Logs: status (die Durchgänge jedes Befehls), quit</translation>
    </message>
    <message>
        <source>error: a replay takes only status, help and quit</source>
        <translation>Fehler: eine Wiedergabe kennt nur status, help und quit</translation>
    </message>
    <message>
        <source>Plays TELVORA remote I/O modules on one line, a pseudo-terminal registered as a virtual port.
Type &quot;help&quot; on standard input for the control commands while it runs.</source>
        <translation>Spielt TELVORA-Remote-I/O-Module an einer Leitung, einem als virtueller Port angemeldeten Pseudo-Terminal.
Geben Sie während des Laufs &quot;help&quot; auf der Standardeingabe ein, um die Steuerbefehle zu sehen.</translation>
    </message>
    <message>
        <source>Virtual port name (default sim0).</source>
        <translation>Name des virtuellen Ports (Vorgabe sim0).</translation>
    </message>
    <message>
        <source>A module on the line, repeatable: ID code 01-32, rate 1200-115200 (default 9600).</source>
        <translation>Ein Modul an der Leitung, wiederholbar: ID-Code 01-32, Bitrate 1200-115200 (Vorgabe 9600).</translation>
    </message>
    <message>
        <source>run (monitor protocol, default) or setup (register protocol); the first module.</source>
        <translation>run (Monitorprotokoll, Vorgabe) oder setup (Registerprotokoll); das erste Modul.</translation>
    </message>
    <message>
        <source>Store the ID code for run-mode address NN (01-32).</source>
        <translation>Den ID-Code für die Betriebsadresse NN (01-32) speichern.</translation>
    </message>
    <message>
        <source>Store any ID code, two hex digits.</source>
        <translation>Einen beliebigen ID-Code speichern, zwei Hex-Ziffern.</translation>
    </message>
    <message>
        <source>Input levels at start, repeatable: LINE=0|1 or PORT=HH (P0..P5).</source>
        <translation>Eingangspegel beim Start, wiederholbar: LINE=0|1 oder PORT=HH (P0..P5).</translation>
    </message>
    <message>
        <source>Wire output OUT to input IN in the field, repeatable: OUT=IN (lines 1-40).</source>
        <translation>Ausgang OUT im Feld mit Eingang IN verdrahten, wiederholbar: OUT=IN (Leitungen 1-40).</translation>
    </message>
    <message>
        <source>Walk a low level across the input lines.</source>
        <translation>Einen Low-Pegel über die Eingangsleitungen wandern lassen.</translation>
    </message>
    <message>
        <source>Milliseconds per demo step (default 200).</source>
        <translation>Millisekunden je Demo-Schritt (Vorgabe 200).</translation>
    </message>
    <message>
        <source>Wire timing: RATE bit/s, or auto for the configured rate.</source>
        <translation>Leitungstiming: RATE bit/s oder auto für die eingestellte Bitrate.</translation>
    </message>
    <message>
        <source>Append one JSON line per frame to FILE (- for standard output).</source>
        <translation>Je Frame eine JSON-Zeile an FILE anhängen (- für die Standardausgabe).</translation>
    </message>
    <message>
        <source>Load the configuration from FILE and save it on every write.</source>
        <translation>Die Konfiguration aus FILE laden und bei jedem Schreiben speichern.</translation>
    </message>
    <message>
        <source>Hear and answer nothing.</source>
        <translation>Nichts hören und nichts beantworten.</translation>
    </message>
    <message>
        <source>Start every reply MS ms late.</source>
        <translation>Jede Antwort MS ms später beginnen.</translation>
    </message>
    <message>
        <source>Lose every N-th reply.</source>
        <translation>Jede N-te Antwort verlieren.</translation>
    </message>
    <message>
        <source>Send noise bytes before each reply.</source>
        <translation>Vor jeder Antwort Störbytes senden.</translation>
    </message>
    <message>
        <source>Send these bytes (hex) before each reply.</source>
        <translation>Diese Bytes (hex) vor jeder Antwort senden.</translation>
    </message>
    <message>
        <source>Send replies in N pieces, GAPMS apart (default 10).</source>
        <translation>Antworten in N Stücken senden, GAPMS auseinander (Vorgabe 10).</translation>
    </message>
    <message>
        <source>Replies carry another target field.</source>
        <translation>Antworten tragen ein anderes Zielfeld.</translation>
    </message>
    <message>
        <source>An extra CR after each reply.</source>
        <translation>Ein zusätzliches CR nach jeder Antwort.</translation>
    </message>
    <message>
        <source>Hand back every byte the program sends (an adapter that echoes).</source>
        <translation>Jedes Byte zurückgeben, das das Programm sendet (ein Adapter mit Echo).</translation>
    </message>
    <message>
        <source>Play the module of a traffic log written by the programs: each command gets its recorded reply.</source>
        <translation>Das Modul eines von den Programmen geschriebenen Datenverkehr-Logs spielen: jeder Befehl erhält seine aufgezeichnete Antwort.</translation>
    </message>
    <message>
        <source>With --replay: answer at once, not after the recorded latency.</source>
        <translation>Mit --replay: sofort antworten, nicht nach der aufgezeichneten Latenz.</translation>
    </message>
    <message>
        <source>The language of messages: %1 (default: the locale&apos;s).</source>
        <translation>Die Sprache der Meldungen: %1 (Vorgabe: die des Gebietsschemas).</translation>
    </message>
    <message>
        <source>unexpected argument %1; see --help</source>
        <translation>unerwartetes Argument %1; siehe --help</translation>
    </message>
    <message>
        <source>%1 is not a usable port name (letters, digits, - _ .)</source>
        <translation>%1 ist kein brauchbarer Portname (Buchstaben, Ziffern, - _ .)</translation>
    </message>
    <message>
        <source>--replay plays the module of the log; leave out %1</source>
        <translation>--replay spielt das Modul des Logs; lassen Sie %1 weg</translation>
    </message>
    <message>
        <source>--fast goes with --replay</source>
        <translation>--fast gehört zu --replay</translation>
    </message>
    <message>
        <source>--address and --id-code are for a single module; with --module give the ID there</source>
        <translation>--address und --id-code gelten für ein einzelnes Modul; mit --module geben Sie die ID dort an</translation>
    </message>
    <message>
        <source>cannot use the state file: %1</source>
        <translation>kann die Zustandsdatei nicht verwenden: %1</translation>
    </message>
    <message>
        <source>the state file %1 holds %2 modules, --module gives %3; give every module or another file</source>
        <translation>die Zustandsdatei %1 enthält %2 Module, --module nennt %3; geben Sie jedes Modul an oder eine andere Datei</translation>
    </message>
    <message>
        <source>module %1 keeps ID code %2 at %3 bit/s from the state file (--module %4)</source>
        <translation>Modul %1 behält ID-Code %2 mit %3 bit/s aus der Zustandsdatei (--module %4)</translation>
    </message>
    <message>
        <source>option &quot;%1&quot;: %2</source>
        <translation>Option &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>telvora-sim: reading %1 (%2 MB)…</source>
        <translation>telvora-sim: lese %1 (%2 MB)…</translation>
    </message>
    <message>
        <source>cannot create a pseudo-terminal: %1</source>
        <translation>kann kein Pseudo-Terminal anlegen: %1</translation>
    </message>
    <message>
        <source>no private folder for virtual ports: %1</source>
        <translation>kein privater Ordner für virtuelle Ports: %1</translation>
    </message>
    <message>
        <source>no private folder for virtual ports</source>
        <translation>kein privater Ordner für virtuelle Ports</translation>
    </message>
    <message>
        <source>cannot set up signal handling: %1</source>
        <translation>kann die Signalbehandlung nicht einrichten: %1</translation>
    </message>
    <message>
        <source>configuration not saved: %1</source>
        <translation>Konfiguration nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>error: control line longer than %1 bytes, ignored whole</source>
        <translation>Fehler: Steuerzeile länger als %1 Bytes, ganz ignoriert</translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation>Fehler: %1</translation>
    </message>
    <message>
        <source>telvora-sim: port %1 -&gt; %2</source>
        <translation>telvora-sim: Port %1 -&gt; %2</translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands, answered at once); &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: spielt %1 ab (%2 Befehle, sofort beantwortet); &quot;help&quot; listet die Befehle auf</translation>
    </message>
    <message>
        <source>telvora-sim: replaying %1 (%2 commands); &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: spielt %1 ab (%2 Befehle); &quot;help&quot; listet die Befehle auf</translation>
    </message>
    <message>
        <source>telvora-sim: %1; &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: %1; &quot;help&quot; listet die Befehle auf</translation>
    </message>
    <message>
        <source>telvora-sim: module %1 of %2: %3, listening at %4 bit/s</source>
        <translation>telvora-sim: Modul %1 von %2: %3, hört mit %4 bit/s</translation>
    </message>
    <message>
        <source>telvora-sim: &quot;module ID COMMAND&quot; picks a module, &quot;help&quot; lists the commands</source>
        <translation>telvora-sim: &quot;module ID COMMAND&quot; wählt ein Modul, &quot;help&quot; listet die Befehle auf</translation>
    </message>
    <message>
        <source>%1 log lines were dropped: nobody read standard output</source>
        <translation>%1 Log-Zeilen wurden verworfen: niemand hat die Standardausgabe gelesen</translation>
    </message>
    <message>
        <source>%1 log lines were not written: logging stopped at the first failed write</source>
        <translation>%1 Log-Zeilen wurden nicht geschrieben: das Protokollieren endete beim ersten fehlgeschlagenen Schreiben</translation>
    </message>
</context>
<context>
    <name>StateText</name>
    <message>
        <source>%1 is not an array of %2 bytes</source>
        <translation>%1 ist kein Array aus %2 Bytes</translation>
    </message>
    <message>
        <source>%1 is not 0..7 (out of range)</source>
        <translation>%1 ist nicht 0..7 (außerhalb des Bereichs)</translation>
    </message>
    <message>
        <source>not a JSON object</source>
        <translation>kein JSON-Objekt</translation>
    </message>
    <message>
        <source>needs 1 to %1 modules</source>
        <translation>braucht 1 bis %1 Module</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is module %2&apos;s ID code too; each module needs its own</source>
        <translation>&quot;%1&quot; ist auch der ID-Code von Modul %2; jedes Modul braucht seinen eigenen</translation>
    </message>
    <message>
        <source>module %1, %2</source>
        <translation>Modul %1, %2</translation>
    </message>
</context>
<context>
    <name>TopicText</name>
    <message>
        <source>not a topic of this bus</source>
        <translation>kein Topic dieses Busses</translation>
    </message>
    <message>
        <source>no module %1 on this bus</source>
        <translation>kein Modul %1 an diesem Bus</translation>
    </message>
    <message>
        <source>no line %1 (lines are 01..40)</source>
        <translation>keine Leitung %1 (Leitungen sind 01..40)</translation>
    </message>
    <message>
        <source>not a command topic</source>
        <translation>kein Befehls-Topic</translation>
    </message>
    <message>
        <source>payload &quot;%1&quot; is not 0, 1, OFF or ON</source>
        <translation>Payload &quot;%1&quot; ist nicht 0, 1, OFF oder ON</translation>
    </message>
    <message>
        <source>not published, MQTT refuses the topic %1: it %2</source>
        <translation>nicht veröffentlicht, MQTT lehnt das Topic %1 ab: es %2</translation>
    </message>
</context>
<context>
    <name>WebText</name>
    <message>
        <source>http.listen: cannot listen on %1 port %2: %3</source>
        <translation>http.listen: kann nicht auf %1 Port %2 lauschen: %3</translation>
    </message>
    <message>
        <source>web: %1 connections already (http.maxClients); more are turned away until some close</source>
        <translation>Web: bereits %1 Verbindungen (http.maxClients); weitere werden abgewiesen, bis einige schließen</translation>
    </message>
    <message>
        <source>does not read its updates</source>
        <translation>liest seine Aktualisierungen nicht</translation>
    </message>
    <message>
        <source>answers no ping</source>
        <translation>antwortet auf keinen Ping</translation>
    </message>
    <message>
        <source>web: a page viewer at %1 %2; dropped</source>
        <translation>Web: ein Betrachter der Seite bei %1 %2; getrennt</translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed (%3 more since the last one told)</source>
        <translation>Web: eine fehlerhafte Anfrage von %1: %2; ihre Verbindung wird geschlossen (%3 weitere seit der zuletzt gemeldeten)</translation>
    </message>
    <message>
        <source>web: a malformed request from %1: %2; its connection is closed</source>
        <translation>Web: eine fehlerhafte Anfrage von %1: %2; ihre Verbindung wird geschlossen</translation>
    </message>
    <message>
        <source>http.listen: %1 %2</source>
        <translation>http.listen: %1 %2</translation>
    </message>
    <message>
        <source>token</source>
        <translation>Token</translation>
    </message>
    <message>
        <source>http.certFile: %1 holds no PEM certificate</source>
        <translation>http.certFile: %1 enthält kein PEM-Zertifikat</translation>
    </message>
    <message>
        <source>http.keyFile: %1 cannot be read</source>
        <translation>http.keyFile: %1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>http.keyFile: %1 holds no unencrypted PEM private key</source>
        <translation>http.keyFile: %1 enthält keinen unverschlüsselten privaten PEM-Schlüssel</translation>
    </message>
    <message>
        <source>a request head longer than %1 bytes</source>
        <translation>ein Anfragekopf, länger als %1 Bytes</translation>
    </message>
    <message>
        <source>not an HTTP/1.x request line</source>
        <translation>keine HTTP/1.x-Anfragezeile</translation>
    </message>
    <message>
        <source>a malformed header line</source>
        <translation>eine fehlerhafte Kopfzeile</translation>
    </message>
    <message>
        <source>a body in chunks (Transfer-Encoding)</source>
        <translation>ein Rumpf in Stücken (Transfer-Encoding)</translation>
    </message>
    <message>
        <source>a Content-Length that is no number</source>
        <translation>eine Content-Length, die keine Zahl ist</translation>
    </message>
    <message>
        <source>a body longer than %1 bytes</source>
        <translation>ein Rumpf, länger als %1 Bytes</translation>
    </message>
</context>
</TS>
