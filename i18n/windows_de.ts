<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <source>Tools for TELVORA RS485 remote I/O modules.</source>
        <translation>Werkzeuge für TELVORA-RS485-E/A-Module.</translation>
    </message>
    <message>
        <source>Licence: MIT</source>
        <translation>Lizenz: MIT</translation>
    </message>
    <message>
        <source>Settings are kept in:</source>
        <translation>Einstellungen werden gespeichert in:</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About %1...</source>
        <translation>Ü&amp;ber %1...</translation>
    </message>
</context>
<context>
    <name>ByteFamily</name>
    <message>
        <source>P%1 direction</source>
        <translation>P%1 Richtung</translation>
    </message>
    <message>
        <source>P%1 power-on default</source>
        <translation>P%1 Einschaltzustand</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1: %2 log lines were dropped</source>
        <translation>%1: %2 Log-Zeilen wurden verworfen</translation>
    </message>
    <message>
        <source>%1: %2 log lines were not written: logging stopped at the first failed write</source>
        <translation>%1: %2 Log-Zeilen wurden nicht geschrieben: die Protokollierung endete beim ersten Schreibfehler</translation>
    </message>
    <message>
        <source>no port is picked (give one with --port, for example --port ttyUSB0)</source>
        <translation>kein Port gewählt (mit --port angeben, zum Beispiel --port ttyUSB0)</translation>
    </message>
    <message>
        <source>no bit rate is picked and none is remembered (give one with --rate, for example --rate 9600)</source>
        <translation>keine Bitrate gewählt und keine gespeichert (mit --rate angeben, zum Beispiel --rate 9600)</translation>
    </message>
    <message>
        <source>--open: the port was not opened: %1.</source>
        <translation>--open: der Port wurde nicht geöffnet: %1.</translation>
    </message>
    <message>
        <source>Preselect serial port &lt;name&gt; (sim0, ttyUSB0, a /dev path, tcp://HOST:PORT or rfc2217://HOST:PORT for an Ethernet gateway).</source>
        <translation>Seriellen Port &lt;name&gt; vorwählen (sim0, ttyUSB0, ein /dev-Pfad, tcp://HOST:PORT oder rfc2217://HOST:PORT für ein Ethernet-Gateway).</translation>
    </message>
    <message>
        <source>name</source>
        <comment>value of --port</comment>
        <translation>name</translation>
    </message>
    <message>
        <source>Preselect bit rate &lt;n&gt; (9600; any positive rate, e.g. 14400).</source>
        <translation>Bitrate &lt;n&gt; vorwählen (9600; jede positive Rate, z. B. 14400).</translation>
    </message>
    <message>
        <source>Preselect module address &lt;nn&gt; (01-32).</source>
        <translation>Moduladresse &lt;nn&gt; vorwählen (01-32).</translation>
    </message>
    <message>
        <source>Press Open once the window is shown.</source>
        <translation>Open drücken, sobald das Fenster erscheint.</translation>
    </message>
    <message>
        <source>Append the traffic on the line to &lt;file&gt; as JSON lines.</source>
        <translation>Den Datenverkehr auf der Leitung als JSON-Zeilen an &lt;datei&gt; anhängen.</translation>
    </message>
    <message>
        <source>file</source>
        <comment>value of --log</comment>
        <translation>datei</translation>
    </message>
    <message>
        <source>Show the window and messages in language &lt;code&gt;: %1 (default: the one chosen in Help &gt; Language, else the locale&apos;s).</source>
        <translation>Fenster und Meldungen in Sprache &lt;code&gt; zeigen: %1 (Vorgabe: die unter Hilfe &gt; Sprache gewählte, sonst die des Gebietsschemas).</translation>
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
Siehe &apos;%1 --help&apos;.</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;.</source>
        <translation>unerwartetes Argument &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>--port needs a port name.</source>
        <translation>--port braucht einen Portnamen.</translation>
    </message>
    <message>
        <source>--rate &apos;%1&apos; is not a positive whole bit rate (for example 9600).</source>
        <translation>--rate &apos;%1&apos; ist keine positive ganzzahlige Bitrate (zum Beispiel 9600).</translation>
    </message>
    <message>
        <source>--id &apos;%1&apos; is not a module address from 01 to 32.</source>
        <translation>--id &apos;%1&apos; ist keine Moduladresse von 01 bis 32.</translation>
    </message>
    <message>
        <source>--log needs a file name.</source>
        <translation>--log braucht einen Dateinamen.</translation>
    </message>
    <message>
        <source>--lang &apos;%1&apos; is not a language of this program (%2).</source>
        <translation>--lang &apos;%1&apos; ist keine Sprache dieses Programms (%2).</translation>
    </message>
    <message>
        <source>Monitor of a TELVORA RS485 remote I/O module.</source>
        <translation>Monitor eines TELVORA-RS485-E/A-Moduls.</translation>
    </message>
    <message>
        <source>Setup of a TELVORA RS485 remote I/O module (in setup mode, 9600 bit/s).</source>
        <translation>Einrichtung eines TELVORA-RS485-E/A-Moduls (im Setup-Modus, 9600 bit/s).</translation>
    </message>
</context>
<context>
    <name>FileMenu</name>
    <message>
        <source>Module configurations (*.json);;All files (*)</source>
        <translation>Modulkonfigurationen (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>&amp;Load configuration...</source>
        <translation>Konfiguration &amp;laden...</translation>
    </message>
    <message>
        <source>&amp;Save configuration as...</source>
        <translation>Konfiguration &amp;speichern unter...</translation>
    </message>
    <message>
        <source>&amp;Compare with module...</source>
        <translation>Mit Modul &amp;vergleichen...</translation>
    </message>
    <message>
        <source>Load configuration</source>
        <translation>Konfiguration laden</translation>
    </message>
    <message>
        <source>The window is busy with the module; nothing was loaded.</source>
        <translation>Das Fenster arbeitet gerade mit dem Modul; nichts wurde geladen.</translation>
    </message>
    <message>
        <source>Nothing was saved.</source>
        <translation>Nichts wurde gespeichert.</translation>
    </message>
    <message>
        <source>Save configuration as</source>
        <translation>Konfiguration speichern unter</translation>
    </message>
    <message>
        <source>Compare with module</source>
        <translation>Mit Modul vergleichen</translation>
    </message>
    <message>
        <source>The module holds the configuration of %1.</source>
        <translation>Das Modul hat die Konfiguration aus %1.</translation>
    </message>
    <message>
        <source>The module differs from %1 in: %2.</source>
        <translation>Das Modul weicht von %1 ab in: %2.</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>Modul</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>weicht ab</translation>
    </message>
</context>
<context>
    <name>LedShape</name>
    <message>
        <source>lit lime</source>
        <comment>an LED&apos;s state</comment>
        <translation>leuchtet grün</translation>
    </message>
    <message>
        <source>lit red</source>
        <comment>an LED&apos;s state</comment>
        <translation>leuchtet rot</translation>
    </message>
    <message>
        <source>black</source>
        <comment>an LED&apos;s state</comment>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>unlit</source>
        <comment>an LED&apos;s state</comment>
        <translation>aus</translation>
    </message>
</context>
<context>
    <name>telvora::DeviceLink</name>
    <message>
        <source>%1: the adapter echoes what is sent</source>
        <translation>%1: der Adapter sendet das Gesendete als Echo zurück</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::CheckoutWindow</name>
    <message>
        <source>Checkout - %1</source>
        <translation>Inbetriebnahmeprüfung - %1</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt;: %2 on %3 at %4 bit/s%5</source>
        <translation>&lt;b&gt;%1&lt;/b&gt;: %2 an %3 mit %4 bit/s%5</translation>
    </message>
    <message>
        <source>&amp;Operator:</source>
        <translation>&amp;Techniker:</translation>
    </message>
    <message>
        <source>Letter</source>
        <comment>paper size</comment>
        <translation>Letter</translation>
    </message>
    <message>
        <source>&amp;Report paper:</source>
        <translation>&amp;Berichtspapier:</translation>
    </message>
    <message>
        <source>%v of %m points</source>
        <translation>%v von %m Punkten</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punkt</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>Erwartet</translation>
    </message>
    <message>
        <source>Observed</source>
        <translation>Beobachtet</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>&amp;Note:</source>
        <translation>&amp;Notiz:</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>&amp;Pass</source>
        <translation>&amp;Bestanden</translation>
    </message>
    <message>
        <source>&amp;Fail</source>
        <translation>&amp;Nicht bestanden</translation>
    </message>
    <message>
        <source>S&amp;kip</source>
        <translation>Ü&amp;berspringen</translation>
    </message>
    <message>
        <source>Pa&amp;use</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Start reads the module and compares it with the site file.</source>
        <translation>Start liest das Modul und vergleicht es mit der Anlagendatei.</translation>
    </message>
    <message>
        <source>A checkout started %1 by %2 has %3 points recorded: Start resumes it.</source>
        <translation>Eine am %1 von %2 begonnene Prüfung hat %3 Punkte aufgezeichnet: Start setzt sie fort.</translation>
    </message>
    <message>
        <source>The checkout saved here is not resumed (%1); its records stay. Start begins a new one.</source>
        <translation>Die hier gespeicherte Prüfung wird nicht fortgesetzt (%1); ihre Protokolle bleiben. Start beginnt eine neue.</translation>
    </message>
    <message>
        <source>%1 not reached: %2</source>
        <translation>%1 nicht erreicht: %2</translation>
    </message>
    <message>
        <source>Reading the module...</source>
        <translation>Modul wird gelesen...</translation>
    </message>
    <message>
        <source>BIOS %1 %2, status %3. </source>
        <translation>BIOS %1 %2, Status %3. </translation>
    </message>
    <message>
        <source>Directions as in the site file.</source>
        <translation>Richtungen wie in der Anlagendatei.</translation>
    </message>
    <message>
        <source>Differences to the site file (these points fail without being switched):</source>
        <translation>Abweichungen von der Anlagendatei (diese Punkte gelten ohne Schalten als nicht bestanden):</translation>
    </message>
    <message>
        <source>Start switches the first point.</source>
        <translation>Start schaltet den ersten Punkt.</translation>
    </message>
    <message>
        <source>Output %1%2 is at %3: did its field device act?</source>
        <translation>Ausgang %1%2 steht auf %3: Hat sein Feldgerät reagiert?</translation>
    </message>
    <message>
        <source>Actuate the field device of input %1%2 and release it.</source>
        <translation>Betätigen Sie das Feldgerät von Eingang %1%2 und lassen Sie es wieder los.</translation>
    </message>
    <message>
        <source>Wiring fault: %1</source>
        <translation>Verdrahtungsfehler: %1</translation>
    </message>
    <message>
        <source>The checkout is finished.</source>
        <translation>Die Inbetriebnahmeprüfung ist abgeschlossen.</translation>
    </message>
    <message>
        <source>The checkout was aborted.</source>
        <translation>Die Inbetriebnahmeprüfung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>%1 passed, %2 failed, %3 skipped, %4 wiring faults.
Evidence: %5 (SHA-256 %6)
Report: %7</source>
        <translation>%1 bestanden, %2 nicht bestanden, %3 übersprungen, %4 Verdrahtungsfehler.
Protokoll: %5 (SHA-256 %6)
Bericht: %7</translation>
    </message>
    <message>
        <source>The records could not be written.</source>
        <translation>Die Protokolle konnten nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Paused: Start resumes where it stopped.</source>
        <translation>Angehalten: Start setzt dort fort, wo angehalten wurde.</translation>
    </message>
    <message>
        <source>The site&apos;s checkout is over.</source>
        <translation>Die Prüfung der Anlage ist beendet.</translation>
    </message>
    <message>
        <source>Site report: %1</source>
        <translation>Anlagenbericht: %1</translation>
    </message>
    <message>
        <source>Checkout - %1 - module %2 of %3</source>
        <translation>Inbetriebnahmeprüfung - %1 - Modul %2 von %3</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt;: %2 on %3 at %4 bit/s%5 (module %6 of %7)</source>
        <translation>&lt;b&gt;%1&lt;/b&gt;: %2 an %3 mit %4 bit/s%5 (Modul %6 von %7)</translation>
    </message>
    <message>
        <source>%1: checked already (%2).</source>
        <translation>%1: bereits geprüft (%2).</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::Monitor</name>
    <message>
        <source>%1 is back; polling again.</source>
        <translation>%1 ist wieder da; die Abfrage läuft wieder.</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::ScanDialog</name>
    <message>
        <source>Scan bus</source>
        <translation>Bus durchsuchen</translation>
    </message>
    <message>
        <source>Bit rates</source>
        <translation>Bitraten</translation>
    </message>
    <message>
        <source>The current rate: probed first</source>
        <translation>Die aktuelle Rate: wird zuerst geprüft</translation>
    </message>
    <message>
        <source>%1 bit/s, the current rate, is probed first.</source>
        <translation>%1 bit/s, die aktuelle Rate, wird zuerst geprüft.</translation>
    </message>
    <message>
        <source>from</source>
        <comment>addresses from ... to ...</comment>
        <translation>von</translation>
    </message>
    <message>
        <source>to</source>
        <comment>addresses from ... to ...</comment>
        <translation>bis</translation>
    </message>
    <message>
        <source>How long a module may take to start its reply. Raise it for a slow adapter, gateway or module.</source>
        <translation>Wie lange ein Modul bis zum Beginn seiner Antwort brauchen darf. Für einen langsamen Adapter, ein langsames Gateway oder Modul erhöhen.</translation>
    </message>
    <message>
        <source>for a reply to start</source>
        <translation>bis eine Antwort beginnt</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Addresses:</source>
        <translation>Adressen:</translation>
    </message>
    <message>
        <source>Patience:</source>
        <translation>Geduld:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Double-click a module to use its rate and address.</source>
        <translation>Doppelklicken Sie auf ein Modul, um seine Rate und Adresse zu übernehmen.</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>BIOS name</source>
        <translation>BIOS-Name</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Scanning at %1 bit/s...%2</source>
        <translation>Suche mit %1 bit/s...%2</translation>
    </message>
    <message>
        <source>Choose a port.</source>
        <translation>Wählen Sie einen Port.</translation>
    </message>
    <message>
        <source>Choose at least one bit rate.</source>
        <translation>Wählen Sie mindestens eine Bitrate.</translation>
    </message>
    <message>
        <source> (a raw TCP gateway keeps its own rate: %1 bit/s only)</source>
        <translation> (ein Raw-TCP-Gateway behält seine eigene Rate: nur %1 bit/s)</translation>
    </message>
    <message>
        <source>A module in setup mode</source>
        <translation>Ein Modul im Setup-Modus</translation>
    </message>
    <message>
        <source>Answers the setup program only; move its jumper to use it here</source>
        <translation>Antwortet nur dem Setup-Programm; setzen Sie seinen Jumper um, um es hier zu nutzen</translation>
    </message>
    <message>
        <source>No module answered.</source>
        <translation>Kein Modul hat geantwortet.</translation>
    </message>
    <message>
        <source>One module answered. Double-click a module to use its rate and address.</source>
        <translation>Ein Modul hat geantwortet. Doppelklicken Sie auf ein Modul, um seine Rate und Adresse zu übernehmen.</translation>
    </message>
    <message>
        <source>%1 modules answered. Double-click a module to use its rate and address.</source>
        <translation>%1 Module haben geantwortet. Doppelklicken Sie auf ein Modul, um seine Rate und Adresse zu übernehmen.</translation>
    </message>
    <message>
        <source>Scan cancelled.</source>
        <translation>Suche abgebrochen.</translation>
    </message>
    <message>
        <source> The gateway refuses %1 bit/s: not scanned.</source>
        <translation> Das Gateway lehnt %1 bit/s ab: nicht durchsucht.</translation>
    </message>
    <message>
        <source>Scan bus...</source>
        <translation>Bus &amp;durchsuchen...</translation>
    </message>
    <message>
        <source>Find the modules on a port: their addresses and bit rates</source>
        <translation>Die Module an einem Port finden: ihre Adressen und Bitraten</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::SiteNames</name>
    <message>
        <source> (output)</source>
        <translation> (Ausgang)</translation>
    </message>
    <message>
        <source> (input)</source>
        <translation> (Eingang)</translation>
    </message>
    <message>
        <source>Differs from the site file: an output on the module</source>
        <translation>Weicht von der Anlagendatei ab: am Modul ein Ausgang</translation>
    </message>
    <message>
        <source>Differs from the site file: an input on the module</source>
        <translation>Weicht von der Anlagendatei ab: am Modul ein Eingang</translation>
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
        <translation>Leitung %1 %2</translation>
    </message>
    <message>
        <source>Line %1</source>
        <translation>Leitung %1</translation>
    </message>
    <message>
        <source>Open &amp;site...</source>
        <translation>&amp;Anlage öffnen...</translation>
    </message>
    <message>
        <source>Name the lines from a site file</source>
        <translation>Die Leitungen aus einer Anlagendatei benennen</translation>
    </message>
    <message>
        <source>&amp;Checkout...</source>
        <translation>&amp;Inbetriebnahmeprüfung...</translation>
    </message>
    <message>
        <source>Check every named line of the module end to end, with a record</source>
        <translation>Jede benannte Leitung des Moduls durchgängig prüfen, mit Protokoll</translation>
    </message>
    <message>
        <source>Checkout of all &amp;modules...</source>
        <translation>Prüfung aller &amp;Module...</translation>
    </message>
    <message>
        <source>Check every module of the site file in turn, with a record for the site</source>
        <translation>Jedes Modul der Anlagendatei nacheinander prüfen, mit Protokoll für die Anlage</translation>
    </message>
    <message>
        <source>Open site file</source>
        <translation>Anlagendatei öffnen</translation>
    </message>
    <message>
        <source>Site files (*.json);;All files (*)</source>
        <translation>Anlagendateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Checkout</source>
        <translation>Inbetriebnahmeprüfung</translation>
    </message>
    <message>
        <source>The site file has no module %1.</source>
        <translation>Die Anlagendatei hat kein Modul %1.</translation>
    </message>
</context>
<context>
    <name>telvora::selftest::TMainForm</name>
    <message>
        <source>Legend %1</source>
        <translation>Legende %1</translation>
    </message>
    <message>
        <source>LED %1</source>
        <translation>LED %1</translation>
    </message>
    <message>
        <source>Line %1</source>
        <translation>Leitung %1</translation>
    </message>
    <message>
        <source>Switches output line %1 of port %2</source>
        <translation>Schaltet Ausgangsleitung %1 von Port %2</translation>
    </message>
    <message>
        <source>Heartbeat</source>
        <translation>Heartbeat</translation>
    </message>
    <message>
        <source>Heartbeat LED %1</source>
        <translation>Heartbeat-LED %1</translation>
    </message>
    <message>
        <source>All outputs</source>
        <translation>Alle Ausgänge</translation>
    </message>
</context>
<context>
    <name>telvora::setup::SetupModel</name>
    <message>
        <source>The Remote ID Code is empty.</source>
        <translation>Das Feld Remote ID Code ist leer.</translation>
    </message>
    <message>
        <source>No Remote Baudrate is selected.</source>
        <translation>Keine Remote Baudrate ist gewählt.</translation>
    </message>
    <message>
        <source>READ CONFIG reads the configuration from the module; or enter the ID code as two hexadecimal digits and choose the baud rate from the list.</source>
        <translation>READ CONFIG liest die Konfiguration aus dem Modul; oder geben Sie den ID-Code als zwei Hexadezimalziffern ein und wählen Sie die Bitrate aus der Liste.</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Nichts wurde geschrieben.</translation>
    </message>
    <message>
        <source>%1: written %2, read back %3</source>
        <translation>%1: geschrieben %2, zurückgelesen %3</translation>
    </message>
    <message>
        <source>The module holds other values than SAVE CONFIG wrote:</source>
        <translation>Das Modul hat andere Werte, als SAVE CONFIG geschrieben hat:</translation>
    </message>
    <message>
        <source>The %1 box holds no byte.</source>
        <translation>Das Feld %1 enthält kein Byte.</translation>
    </message>
    <message>
        <source>The window is busy with the module; try again when it has finished.</source>
        <translation>Das Fenster arbeitet gerade mit dem Modul; versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
    <message>
        <source>No module is connected: open the port first.</source>
        <translation>Kein Modul ist verbunden: Öffnen Sie zuerst den Port.</translation>
    </message>
    <message>
        <source>The module did not answer READ CONFIG for every register.</source>
        <translation>Das Modul hat READ CONFIG nicht für jedes Register beantwortet.</translation>
    </message>
    <message>
        <source>The module&apos;s configuration is incomplete:</source>
        <translation>Die Konfiguration des Moduls ist unvollständig:</translation>
    </message>
</context>
<context>
    <name>telvora::setup::TMainForm</name>
    <message>
        <source>%1 bit %2</source>
        <translation>%1 Bit %2</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 Byte</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::LineSettingsDialog</name>
    <message>
        <source>off: the adapter switches direction by itself</source>
        <translation>off: der Adapter schaltet die Richtung selbst um</translation>
    </message>
    <message>
        <source>kernel: the driver&apos;s RS485 mode</source>
        <translation>kernel: der RS485-Modus des Treibers</translation>
    </message>
    <message>
        <source>rts: this program switches RTS around each command</source>
        <translation>rts: dieses Programm schaltet RTS um jeden Befehl</translation>
    </message>
    <message>
        <source>auto: recognised when it comes</source>
        <translation>auto: wird erkannt, wenn es kommt</translation>
    </message>
    <message>
        <source>on: every command&apos;s echo is expected</source>
        <translation>on: das Echo jedes Befehls wird erwartet</translation>
    </message>
    <message>
        <source>off: the line does not echo</source>
        <translation>off: die Leitung sendet kein Echo</translation>
    </message>
    <message>
        <source>Line settings</source>
        <translation>Leitungseinstellungen</translation>
    </message>
    <message>
        <source>RS485 levels and delays</source>
        <translation>RS485-Pegel und Verzögerungen</translation>
    </message>
    <message>
        <source>RTS &amp;high while sending</source>
        <translation>RTS beim Senden &amp;high</translation>
    </message>
    <message>
        <source>RTS h&amp;igh after sending</source>
        <translation>RTS nach dem Senden h&amp;igh</translation>
    </message>
    <message>
        <source>&amp;Receive while sending (the line echoes)</source>
        <translation>Beim Senden &amp;empfangen (die Leitung sendet ein Echo)</translation>
    </message>
    <message>
        <source>Delay &amp;before sending:</source>
        <translation>Verzögerung &amp;vor dem Senden:</translation>
    </message>
    <message>
        <source>Delay &amp;after sending:</source>
        <translation>Verzögerung &amp;nach dem Senden:</translation>
    </message>
    <message>
        <source>no port picked</source>
        <translation>kein Port gewählt</translation>
    </message>
    <message>
        <source>asked while the port is open</source>
        <translation>wird bei geöffnetem Port abgefragt</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>RS485 &amp;direction:</source>
        <translation>RS485-&amp;Richtung:</translation>
    </message>
    <message>
        <source>&amp;Echo:</source>
        <translation>&amp;Echo:</translation>
    </message>
    <message>
        <source>Driver:</source>
        <translation>Treiber:</translation>
    </message>
    <message>
        <source>The settings apply from the next Open of this port.</source>
        <translation>Die Einstellungen gelten ab dem nächsten Öffnen dieses Ports.</translation>
    </message>
    <message>
        <source>&amp;Line settings...</source>
        <translation>&amp;Leitungseinstellungen...</translation>
    </message>
    <message>
        <source>RS485 direction, the adapter&apos;s echo and the guard time of the picked port</source>
        <translation>RS485-Richtung, Echo des Adapters und Schutzzeit des gewählten Ports</translation>
    </message>
    <message>
        <source>Line settings of %1 changed: they apply from its next Open</source>
        <translation>Leitungseinstellungen von %1 geändert: sie gelten ab dem nächsten Öffnen</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::LinkStatusBar</name>
    <message>
        <source>Replies %1 · Time-outs %2 · Dropped %3 bytes · Latency median %4, p99 %5</source>
        <translation>Antworten %1 · Zeitüberschr. %2 · Verworfen %3 Byte · Latenz Median %4, p99 %5</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::NetworkPortDialog</name>
    <message>
        <source>Add network port</source>
        <translation>Netzwerk-Port hinzufügen</translation>
    </message>
    <message>
        <source>Raw TCP (the gateway&apos;s TCP server mode)</source>
        <translation>Raw TCP (TCP-Server-Modus des Gateways)</translation>
    </message>
    <message>
        <source>RFC 2217 (Telnet COM port control)</source>
        <translation>RFC 2217 (Telnet-COM-Port-Steuerung)</translation>
    </message>
    <message>
        <source>192.168.1.20 or gateway name</source>
        <translation>192.168.1.20 oder Gateway-Name</translation>
    </message>
    <message>
        <source>The gateway is checked by connecting once.</source>
        <translation>Das Gateway wird durch einmaliges Verbinden geprüft.</translation>
    </message>
    <message>
        <source>Kind:</source>
        <translation>Art:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Check and add</source>
        <translation>Prüfen und hinzufügen</translation>
    </message>
    <message>
        <source>Type the gateway&apos;s host name or address.</source>
        <translation>Geben Sie den Host-Namen oder die Adresse des Gateways ein.</translation>
    </message>
    <message>
        <source>%1 answered (%2).</source>
        <translation>%1 hat geantwortet (%2).</translation>
    </message>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbinde mit %1...</translation>
    </message>
    <message>
        <source>Add network port...</source>
        <translation>&amp;Netzwerk-Port hinzufügen...</translation>
    </message>
    <message>
        <source>A serial line behind an Ethernet gateway (raw TCP or RFC 2217)</source>
        <translation>Eine serielle Leitung hinter einem Ethernet-Gateway (Raw TCP oder RFC 2217)</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::ProgramWindow</name>
    <message>
        <source>&amp;Port</source>
        <translation>&amp;Port</translation>
    </message>
    <message>
        <source>&amp;Reconnect automatically</source>
        <translation>Automatisch neu &amp;verbinden</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Systemvorgabe</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>The language changes when the program is started again.</source>
        <translation>Die Sprache wechselt beim nächsten Start des Programms.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Save session &amp;log...</source>
        <translation>Sitzungs-&amp;Log speichern...</translation>
    </message>
    <message>
        <source>Save session log</source>
        <translation>Sitzungs-Log speichern</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Traffic</source>
        <translation>&amp;Datenverkehr</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::TrafficModel</name>
    <message>
        <source>sent</source>
        <translation>gesendet</translation>
    </message>
    <message>
        <source>received</source>
        <translation>empfangen</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>time-out</source>
        <translation>Zeitüberschr.</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>verworfen</translation>
    </message>
    <message>
        <source>echo</source>
        <translation>Echo</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>Zeit (s)</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Bedeutung</translation>
    </message>
    <message>
        <source>Latency (ms)</source>
        <translation>Latenz (ms)</translation>
    </message>
</context>
<context>
    <name>telvora::widgets::TrafficWindow</name>
    <message>
        <source>&amp;Frames</source>
        <translation>&amp;Frames</translation>
    </message>
    <message>
        <source>&amp;Time-outs</source>
        <translation>&amp;Zeitüberschreitungen</translation>
    </message>
    <message>
        <source>&amp;Dropped</source>
        <translation>&amp;Verworfen</translation>
    </message>
    <message>
        <source>&amp;Echoes</source>
        <translation>&amp;Echos</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>Traffic - %1</source>
        <translation>Datenverkehr - %1</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>Zeigen:</translation>
    </message>
    <message>
        <source>F&amp;ind:</source>
        <translation>S&amp;uchen:</translation>
    </message>
    <message>
        <source>text in the frame or its meaning</source>
        <translation>Text im Frame oder in seiner Bedeutung</translation>
    </message>
    <message>
        <source>Save the rows shown: JSON lines (*.jsonl) or CSV (*.csv)</source>
        <translation>Die gezeigten Zeilen speichern: JSON-Zeilen (*.jsonl) oder CSV (*.csv)</translation>
    </message>
    <message>
        <source>Forget the traffic recorded so far</source>
        <translation>Den bisher aufgezeichneten Datenverkehr verwerfen</translation>
    </message>
    <message>
        <source>%1 of %2 rows</source>
        <translation>%1 von %2 Zeilen</translation>
    </message>
    <message>
        <source> · paused</source>
        <translation> · angehalten</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Follow</source>
        <translation>&amp;Folgen</translation>
    </message>
    <message>
        <source>Following the newest row; stop here</source>
        <translation>Folgt der neuesten Zeile; hier anhalten</translation>
    </message>
    <message>
        <source>Paused: new rows still arrive below; follow them again</source>
        <translation>Angehalten: neue Zeilen kommen weiter unten an; ihnen wieder folgen</translation>
    </message>
    <message>
        <source>%1 rows</source>
        <translation>%1 Zeilen</translation>
    </message>
    <message>
        <source>JSON lines (*.jsonl);;CSV (*.csv);;All files (*)</source>
        <translation>JSON-Zeilen (*.jsonl);;CSV (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export traffic</source>
        <translation>Datenverkehr exportieren</translation>
    </message>
</context>
</TS>
