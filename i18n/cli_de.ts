<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Checkout</name>
    <message>
        <source>the site file changed since the checkout started</source>
        <translation>die Anlagendatei hat sich seit Beginn der Inbetriebnahmeprüfung geändert</translation>
    </message>
    <message>
        <source>it is the checkout of module %1 on %2</source>
        <translation>es ist die Inbetriebnahmeprüfung von Modul %1 an %2</translation>
    </message>
    <message>
        <source>it is finished</source>
        <translation>sie ist abgeschlossen</translation>
    </message>
    <message>
        <source>it is aborted</source>
        <translation>sie wurde abgebrochen</translation>
    </message>
    <message>
        <source>%1: module %2 did not answer</source>
        <translation>%1: Modul %2 hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Angehalten.</translation>
    </message>
    <message>
        <source>%1 The outputs may not be as they were found.</source>
        <translation>%1 Die Ausgänge sind möglicherweise nicht mehr wie vorgefunden.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the input levels.</source>
        <translation>Die Antwort %1 des Moduls enthält keine Eingangspegel.</translation>
    </message>
</context>
<context>
    <name>CheckoutRecord</name>
    <message>
        <source>%1; wiring fault with %2</source>
        <translation>%1; Verdrahtungsfehler mit %2</translation>
    </message>
    <message>
        <source>The module reports status %1.</source>
        <translation>Das Modul meldet den Status %1.</translation>
    </message>
    <message>
        <source>%1: %2 in the site file, %3 on the module</source>
        <translation>%1: %2 laut Anlagendatei, %3 am Modul</translation>
    </message>
    <message>
        <source>switched %1 to %2</source>
        <translation>%1 auf %2 geschaltet</translation>
    </message>
    <message>
        <source>the module reports %1</source>
        <translation>das Modul meldet %1</translation>
    </message>
    <message>
        <source>the reply %1 is not a level</source>
        <translation>die Antwort %1 ist kein Pegel</translation>
    </message>
    <message>
        <source>the module did not switch %1</source>
        <translation>das Modul hat %1 nicht geschaltet</translation>
    </message>
    <message>
        <source>none</source>
        <extracomment>nothing was done</extracomment>
        <translation>keine</translation>
    </message>
    <message>
        <source>an input line</source>
        <translation>eine Eingangsleitung</translation>
    </message>
    <message>
        <source>an output line</source>
        <translation>eine Ausgangsleitung</translation>
    </message>
    <message>
        <source>the module has it as an input; not switched</source>
        <translation>am Modul ein Eingang; nicht geschaltet</translation>
    </message>
    <message>
        <source>the module has it as an output; not switched</source>
        <translation>am Modul ein Ausgang; nicht geschaltet</translation>
    </message>
    <message>
        <source>switched to %1 and back</source>
        <translation>auf %1 und zurück geschaltet</translation>
    </message>
    <message>
        <source>%1 follows</source>
        <translation>%1 folgt</translation>
    </message>
    <message>
        <source>its loopback %1 is an output on the module; not switched</source>
        <translation>sein Loopback %1 ist am Modul ein Ausgang; nicht geschaltet</translation>
    </message>
    <message>
        <source>switched to %1 and back; the operator watched the field device</source>
        <translation>auf %1 und zurück geschaltet; der Bediener beobachtete das Feldgerät</translation>
    </message>
    <message>
        <source>the field device acts</source>
        <translation>das Feldgerät reagiert</translation>
    </message>
    <message>
        <source>%1 goes from %2 to %3 within %4 and back</source>
        <translation>%1 wechselt innerhalb von %4 von %2 auf %3 und zurück</translation>
    </message>
    <message>
        <source>read the inputs</source>
        <translation>Eingänge gelesen</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 auf %2</translation>
    </message>
    <message>
        <source>%1 is at %2 before switching; its normal level is %3</source>
        <translation>%1 ist vor dem Schalten auf %2; sein Ruhepegel ist %3</translation>
    </message>
    <message>
        <source>levels before switching</source>
        <translation>Pegel vor dem Schalten</translation>
    </message>
    <message>
        <source>%1 at %2 after %3</source>
        <translation>%1 nach %3 auf %2</translation>
    </message>
    <message>
        <source>%1 still at %2 after %3</source>
        <translation>%1 nach %3 noch auf %2</translation>
    </message>
    <message>
        <source>asked the operator</source>
        <translation>Bediener gefragt</translation>
    </message>
    <message>
        <source>the operator: %1</source>
        <translation>der Bediener: %1</translation>
    </message>
    <message>
        <source>%1 at %2 %3 after switching back</source>
        <translation>%1 nach dem Zurückschalten %3 auf %2</translation>
    </message>
    <message>
        <source>%1 did not follow within %2</source>
        <translation>%1 folgte nicht innerhalb von %2</translation>
    </message>
    <message>
        <source>%1 followed in %2 but did not come back within %3</source>
        <translation>%1 folgte nach %2, kam aber nicht innerhalb von %3 zurück</translation>
    </message>
    <message>
        <source>%1 followed in %2 and came back in %3</source>
        <translation>%1 folgte nach %2 und kam nach %3 zurück</translation>
    </message>
    <message>
        <source>checked with the loopback of %1</source>
        <translation>mit dem Loopback von %1 geprüft</translation>
    </message>
    <message>
        <source>follows %1</source>
        <translation>folgt %1</translation>
    </message>
    <message>
        <source>the loopback check of %1</source>
        <translation>die Loopback-Prüfung von %1</translation>
    </message>
    <message>
        <source>followed %1 (its loopback check)</source>
        <translation>folgte %1 (dessen Loopback-Prüfung)</translation>
    </message>
    <message>
        <source>the operator actuated the field device</source>
        <translation>der Bediener betätigte das Feldgerät</translation>
    </message>
    <message>
        <source>%1 at %2 at rest</source>
        <translation>%1 in Ruhe auf %2</translation>
    </message>
    <message>
        <source>at %1 at rest; its normal level is %2</source>
        <translation>in Ruhe auf %1; sein Ruhepegel ist %2</translation>
    </message>
    <message>
        <source>the operator: %1 after no change</source>
        <translation>der Bediener: %1 ohne Änderung</translation>
    </message>
    <message>
        <source>the operator: %1 after one edge</source>
        <translation>der Bediener: %1 nach einer Flanke</translation>
    </message>
    <message>
        <source>no change within %1</source>
        <translation>keine Änderung innerhalb von %1</translation>
    </message>
    <message>
        <source>no way back within %1</source>
        <translation>kein Rückweg innerhalb von %1</translation>
    </message>
    <message>
        <source>%1 changed to %2</source>
        <translation>%1 wechselte auf %2</translation>
    </message>
    <message>
        <source>%1 -&gt; %2 at %3, back to %1 after %4</source>
        <translation>%1 -&gt; %2 um %3, zurück auf %1 nach %4</translation>
    </message>
    <message>
        <source>did not change; %1 changed instead</source>
        <translation>keine Änderung; stattdessen änderte sich %1</translation>
    </message>
    <message>
        <source>%1 under test, %2 changed (%3 -&gt; %4): crossed or shorted</source>
        <translation>%1 in Prüfung, %2 änderte sich (%3 -&gt; %4): vertauscht oder kurzgeschlossen</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>bestanden</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>nicht bestanden</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>input</source>
        <translation>Eingang</translation>
    </message>
    <message>
        <source>output</source>
        <translation>Ausgang</translation>
    </message>
    <message numerus="yes">
        <source>%n poll(s)</source>
        <translation>
            <numerusform>%n Abfrage</numerusform>
            <numerusform>%n Abfragen</numerusform>
        </translation>
    </message>
    <message>
        <source>PASS</source>
        <comment>verdict in a column of results</comment>
        <translation>BESTANDEN</translation>
    </message>
    <message>
        <source>FAIL</source>
        <comment>verdict in a column of results</comment>
        <translation>NICHT BESTANDEN</translation>
    </message>
    <message>
        <source>SKIP</source>
        <comment>verdict in a column of results</comment>
        <translation>ÜBERSPRUNGEN</translation>
    </message>
    <message>
        <source>running</source>
        <comment>a checkout&apos;s state</comment>
        <translation>läuft</translation>
    </message>
    <message>
        <source>paused</source>
        <comment>a checkout&apos;s state</comment>
        <translation>pausiert</translation>
    </message>
    <message>
        <source>aborted</source>
        <comment>a checkout&apos;s state</comment>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>finished</source>
        <comment>a checkout&apos;s state</comment>
        <translation>abgeschlossen</translation>
    </message>
</context>
<context>
    <name>CheckoutReport</name>
    <message>
        <source>PASSED</source>
        <translation>BESTANDEN</translation>
    </message>
    <message>
        <source>all %1 points passed, no wiring fault.</source>
        <translation>alle %1 Punkte bestanden, kein Verdrahtungsfehler.</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <comment>points</comment>
        <translation>%1 nicht bestanden</translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <comment>points</comment>
        <translation>%1 übersprungen</translation>
    </message>
    <message>
        <source>1 wiring fault</source>
        <translation>1 Verdrahtungsfehler</translation>
    </message>
    <message>
        <source>%1 wiring faults</source>
        <translation>%1 Verdrahtungsfehler</translation>
    </message>
    <message>
        <source>incomplete (%1)</source>
        <translation>unvollständig (%1)</translation>
    </message>
    <message>
        <source>incomplete: %1 points not checked</source>
        <translation>unvollständig: %1 Punkte nicht geprüft</translation>
    </message>
    <message>
        <source>NOT PASSED</source>
        <translation>NICHT BESTANDEN</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>the reasons a check did not pass</comment>
        <translation>%1.</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the reasons</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 passed, %2 failed, %3 skipped, %4 wiring faults</source>
        <translation>%1 bestanden, %2 nicht bestanden, %3 übersprungen, %4 Verdrahtungsfehler</translation>
    </message>
    <message>
        <source>Module %1</source>
        <translation>Modul %1</translation>
    </message>
    <message>
        <source>%1 (module %2)</source>
        <translation>%1 (Modul %2)</translation>
    </message>
    <message>
        <source>%1 in</source>
        <comment>an input point</comment>
        <translation>%1 Ein</translation>
    </message>
    <message>
        <source>%1 out</source>
        <comment>an output point</comment>
        <translation>%1 Aus</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>an output point, its active level</comment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>active %1</source>
        <comment>an output&apos;s active level</comment>
        <translation>aktiv %1</translation>
    </message>
    <message>
        <source>Loop check record: %1</source>
        <translation>Protokoll der Schleifenprüfung: %1</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Anlage</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>Modul</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>%1 at %2 bit/s</source>
        <translation>%1 mit %2 bit/s</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Directions</source>
        <translation>Richtungen</translation>
    </message>
    <message>
        <source>%1 (set bit = input)</source>
        <translation>%1 (gesetztes Bit = Eingang)</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <source>Checkout</source>
        <translation>Inbetriebnahmeprüfung</translation>
    </message>
    <message>
        <source>%1, finished</source>
        <translation>%1, abgeschlossen</translation>
    </message>
    <message>
        <source>%1: %2, not every point was checked</source>
        <translation>%1: %2, nicht alle Punkte wurden geprüft</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Zusammenfassung</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Werkzeug</translation>
    </message>
    <message>
        <source>Incomplete:</source>
        <translation>Unvollständig:</translation>
    </message>
    <message>
        <source>no result yet for %1.</source>
        <translation>noch kein Ergebnis für %1.</translation>
    </message>
    <message>
        <source>Differences to the site file</source>
        <translation>Abweichungen von der Anlagendatei</translation>
    </message>
    <message>
        <source>Wiring faults</source>
        <translation>Verdrahtungsfehler</translation>
    </message>
    <message>
        <source>Evidence: not written yet (the checkout is not over).</source>
        <translation>Nachweis: noch nicht geschrieben (die Inbetriebnahmeprüfung ist nicht beendet).</translation>
    </message>
    <message>
        <source>Site file SHA-256:</source>
        <translation>SHA-256 der Anlagendatei:</translation>
    </message>
    <message>
        <source>Evidence: %1</source>
        <translation>Nachweis: %1</translation>
    </message>
    <message>
        <source>Sign-off</source>
        <translation>Abnahme</translation>
    </message>
    <message>
        <source>Performed by</source>
        <translation>Durchgeführt von</translation>
    </message>
    <message>
        <source>Witnessed by (client&apos;s or owner&apos;s representative)</source>
        <translation>Bezeugt von (Vertreter des Auftraggebers oder Betreibers)</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Unterschrift</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punkt</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Text</source>
        <extracomment>a point&apos;s description</extracomment>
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
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Loop check record: %1, module %2</source>
        <translation>Protokoll der Schleifenprüfung: %1, Modul %2</translation>
    </message>
    <message>
        <source>Site loop check record: %1</source>
        <translation>Protokoll der Schleifenprüfung der Anlage: %1</translation>
    </message>
    <message>
        <source>every module passed.</source>
        <translation>alle Module bestanden.</translation>
    </message>
    <message>
        <source>see the modules below.</source>
        <translation>siehe die Module unten.</translation>
    </message>
    <message>
        <source>Operators</source>
        <translation>Bediener</translation>
    </message>
    <message>
        <source>Site file SHA-256</source>
        <translation>SHA-256 der Anlagendatei</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Passed</source>
        <comment>a column of counts</comment>
        <translation>Bestanden</translation>
    </message>
    <message>
        <source>Failed</source>
        <comment>a column of counts</comment>
        <translation>Nicht bestanden</translation>
    </message>
    <message>
        <source>Skipped</source>
        <comment>a column of counts</comment>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>NOT REACHED</source>
        <translation>NICHT ERREICHT</translation>
    </message>
    <message>
        <source>%1, incomplete</source>
        <translation>%1, unvollständig</translation>
    </message>
    <message>
        <source>%1 · site record</source>
        <translation>%1 · Anlagenprotokoll</translation>
    </message>
    <message>
        <source>the PDF could not be made</source>
        <translation>das PDF konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>checkout %1</source>
        <translation>Inbetriebnahmeprüfung %1</translation>
    </message>
    <message>
        <source>checkout not finished</source>
        <translation>Inbetriebnahmeprüfung nicht abgeschlossen</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>Run the same command to resume where it stopped.</source>
        <translation>Führen Sie denselben Befehl erneut aus, um dort fortzusetzen, wo angehalten wurde.</translation>
    </message>
    <message>
        <source>BIOS: %1 %2   Status: %3</source>
        <translation>BIOS: %1 %2   Status: %3</translation>
    </message>
    <message>
        <source>Directions: as in the site file.</source>
        <translation>Richtungen: wie in der Anlagendatei.</translation>
    </message>
    <message>
        <source>Differences to the site file (these points fail without being switched):</source>
        <translation>Abweichungen von der Anlagendatei (diese Punkte gelten ohne Schalten als nicht bestanden):</translation>
    </message>
    <message>
        <source>Points: %1, %2 recorded.</source>
        <translation>Punkte: %1, %2 protokolliert.</translation>
    </message>
    <message>
        <source>START: go, or abort</source>
        <extracomment>the answers go and abort are typed as they are</extracomment>
        <translation>START: go (los) oder abort (abbrechen)</translation>
    </message>
    <message>
        <source>OUTPUT %1 is at %2: did its field device act? pass, fail or skip [note]; pause; abort</source>
        <extracomment>the answers pass, fail, skip, pause and abort are typed as they are</extracomment>
        <translation>AUSGANG %1 ist auf %2: Hat das Feldgerät reagiert? pass, fail oder skip [Notiz]; pause; abort</translation>
    </message>
    <message>
        <source>INPUT %1: actuate its field device and release it (or: skip|fail [note]; pause; abort)</source>
        <extracomment>the answers skip, fail, pause and abort are typed as they are</extracomment>
        <translation>EINGANG %1: Feldgerät betätigen und wieder loslassen (oder: skip|fail [Notiz]; pause; abort)</translation>
    </message>
    <message>
        <source>WIRING FAULT: %1</source>
        <translation>VERDRAHTUNGSFEHLER: %1</translation>
    </message>
    <message>
        <source>Standard input ended: pausing.</source>
        <translation>Standardeingabe beendet: Prüfung wird pausiert.</translation>
    </message>
    <message>
        <source>Answer go or abort.</source>
        <translation>Antworten Sie mit go oder abort.</translation>
    </message>
    <message>
        <source>Answer pass, fail or skip (a note may follow), pause or abort.</source>
        <translation>Antworten Sie mit pass, fail oder skip (eine Notiz kann folgen), pause oder abort.</translation>
    </message>
    <message>
        <source>An input passes when it is seen to change; answer skip or fail (a note may follow), pause or abort.</source>
        <translation>Ein Eingang besteht nur, wenn seine Änderung erkannt wird; antworten Sie mit skip oder fail (eine Notiz kann folgen), pause oder abort.</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>Aufruf: %1</translation>
    </message>
    <message>
        <source>The loop check of one module of a site file. The module is read first (BIOS, status and
each line&apos;s direction against the site file); then each output is switched to its active
level and back (a loopback input must follow within two polls, else the operator says
what the field device did), and each input waits for its field device to be actuated and
released. A change on another input meanwhile is a wiring fault.

Answers come one a line on standard input: go or abort at the start; pass, fail or skip
with an optional note for an output; skip or fail for an input that is waited for; pause
and abort at any prompt. The progress is saved after every point in
DIR/checkout-ID.progress.json: the same command resumes a checkout that was paused,
interrupted or killed. Outputs are put back as they were found. At the end
DIR/checkout-ID-N.evidence.json and DIR/checkout-ID-N.pdf are written, each whole; a
finished checkout is never overwritten: --new starts another with the next N.

Options:
  --site FILE      the site file
  --module ID      the module&apos;s address in the site file, 01..32
  --operator NAME  who checks (default: the login name)
  --dir DIR        where the files go (default: the current folder)
  --new            start a new checkout over a finished or aborted one
  --paper SIZE     a4 (default) or letter
  --port NAME      another port than the site file&apos;s; --rate another rate

Exit status: 0 every point passed; 1 a point failed or was skipped, or a wiring fault;
2 bad usage or a bad file; 3 port; 4 no answer; 5 a file could not be written;
6 paused or aborted; 130, 143 paused by SIGINT, SIGTERM.
</source>
        <translation>Die Schleifenprüfung eines Moduls aus einer Anlagendatei. Zuerst wird das Modul gelesen (BIOS,
Status und die Richtung jeder Leitung gegen die Anlagendatei); dann wird jeder Ausgang auf seinen
aktiven Pegel und zurück geschaltet (ein Loopback-Eingang muss innerhalb von zwei Abfragen folgen,
sonst sagt der Bediener, was das Feldgerät tat), und jeder Eingang wartet, bis sein Feldgerät
betätigt und losgelassen wird. Eine Änderung an einem anderen Eingang ist ein Verdrahtungsfehler.

Antworten kommen zeilenweise über die Standardeingabe: go oder abort zu Beginn; pass, fail oder
skip mit optionaler Notiz für einen Ausgang; skip oder fail für einen erwarteten Eingang; pause
und abort bei jeder Frage. Der Fortschritt wird nach jedem Punkt gespeichert in
DIR/checkout-ID.progress.json: derselbe Befehl setzt eine pausierte, unterbrochene oder
beendete Prüfung fort. Ausgänge werden wie vorgefunden zurückgesetzt. Am Ende werden
DIR/checkout-ID-N.evidence.json und DIR/checkout-ID-N.pdf geschrieben, jeweils vollständig; eine
abgeschlossene Prüfung wird nie überschrieben: --new beginnt eine weitere mit dem nächsten N.

Optionen:
  --site FILE      die Anlagendatei
  --module ID      die Adresse des Moduls in der Anlagendatei, 01..32
  --operator NAME  wer prüft (Standard: der Anmeldename)
  --dir DIR        wohin die Dateien gehen (Standard: der aktuelle Ordner)
  --new            eine neue Prüfung über eine abgeschlossene oder abgebrochene beginnen
  --paper SIZE     a4 (Standard) oder letter
  --port NAME      ein anderer Port als der der Anlagendatei; --rate eine andere Bitrate

Exit-Status: 0 alle Punkte bestanden; 1 ein Punkt nicht bestanden oder übersprungen, oder ein
Verdrahtungsfehler; 2 falscher Aufruf oder fehlerhafte Datei; 3 Port; 4 keine Antwort; 5 Datei
nicht schreibbar; 6 pausiert oder abgebrochen; 130, 143 pausiert durch SIGINT, SIGTERM.
</translation>
    </message>
    <message>
        <source>telvora: %1
--new starts another checkout.</source>
        <translation>telvora: %1
--new beginnt eine weitere Inbetriebnahmeprüfung.</translation>
    </message>
    <message>
        <source>Module %1: checked already (%2).</source>
        <translation>Modul %1: bereits geprüft (%2).</translation>
    </message>
    <message>
        <source>telvora: the checkout in %1 is not resumed: %2.
Its records stay; --new starts another checkout.</source>
        <translation>telvora: die Inbetriebnahmeprüfung in %1 wird nicht fortgesetzt: %2.
Ihre Protokolle bleiben erhalten; --new beginnt eine weitere Inbetriebnahmeprüfung.</translation>
    </message>
    <message>
        <source>Site: %1   Module: %2 on %3 at %4 bit/s</source>
        <translation>Anlage: %1   Modul: %2 an %3 mit %4 bit/s</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>the module, its location</comment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>Resuming the checkout started %1 by %2: %3 points recorded.</source>
        <translation>Inbetriebnahmeprüfung fortgesetzt, begonnen %1 von %2: %3 Punkte protokolliert.</translation>
    </message>
    <message>
        <source>Module %1 not reached: %2</source>
        <translation>Modul %1 nicht erreicht: %2</translation>
    </message>
    <message>
        <source>Paused: %1 %2</source>
        <translation>Pausiert: %1 %2</translation>
    </message>
    <message>
        <source>Paused. %1</source>
        <translation>Pausiert. %1</translation>
    </message>
    <message>
        <source>telvora: %1</source>
        <translation>telvora: %1</translation>
    </message>
    <message>
        <source>Summary: %1 passed, %2 failed, %3 skipped, %4 wiring faults</source>
        <translation>Zusammenfassung: %1 bestanden, %2 nicht bestanden, %3 übersprungen, %4 Verdrahtungsfehler</translation>
    </message>
    <message>
        <source>Evidence: %1 (SHA-256 %2)</source>
        <translation>Nachweis: %1 (SHA-256 %2)</translation>
    </message>
    <message>
        <source>Report: %1</source>
        <translation>Bericht: %1</translation>
    </message>
    <message>
        <source>Aborted: the records hold what was checked.</source>
        <translation>Abgebrochen: die Protokolle enthalten, was geprüft wurde.</translation>
    </message>
    <message>
        <source>Not every point passed.</source>
        <translation>Nicht alle Punkte bestanden.</translation>
    </message>
    <message>
        <source>telvora: checkout knows one subcommand, report, not &apos;%1&apos;</source>
        <translation>telvora: checkout kennt einen Unterbefehl, report, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: checkout needs --site FILE and --module ID (or --all)</source>
        <translation>telvora: checkout braucht --site FILE und --module ID (oder --all)</translation>
    </message>
    <message>
        <source>telvora: --module and %1 exclude each other</source>
        <translation>telvora: --module und %1 schließen sich aus</translation>
    </message>
    <message>
        <source>telvora: a whole site is checked on the ports and rates of its site file; --port and --rate take one module</source>
        <translation>telvora: eine ganze Anlage wird an den Ports und Bitraten ihrer Anlagendatei geprüft; --port und --rate gelten für ein Modul</translation>
    </message>
    <message>
        <source>telvora: --module takes 01..32, not &apos;%1&apos;</source>
        <translation>telvora: --module erwartet 01..32, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --paper takes a4 or letter, not &apos;%1&apos;</source>
        <translation>telvora: --paper erwartet a4 oder letter, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --dir %1 is not a folder</source>
        <translation>telvora: --dir %1 ist kein Ordner</translation>
    </message>
    <message>
        <source>telvora: the site file has no module %1</source>
        <translation>telvora: die Anlagendatei enthält kein Modul %1</translation>
    </message>
    <message>
        <source>Site report: %1</source>
        <translation>Anlagenbericht: %1</translation>
    </message>
    <message>
        <source>Not every module passed.</source>
        <translation>Nicht alle Module bestanden.</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>Aufruf: %1</translation>
    </message>
    <message>
        <source>Usage: telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE --port NAME

The setup registers of a module in setup mode (9600 bit/s):
  read [-o FILE]        prints the registers (--json: the configuration file itself), or
                        writes FILE (a regular file, new or replaced whole)
  write FILE [--verify] writes the ID code, the baud rate and the ten port bytes of FILE,
                        checks each write&apos;s reply and reads everything back; exit status 1
                        naming the registers not kept; --verify also lists every register
                        that differs from FILE
  default               writes the factory set-up and checks it the same way
  diff FILE             the module against FILE, register by register; 1 when they differ

Options:
  --port NAME           the port (a name of &apos;telvora ports&apos;)
  -o, --output FILE     read: write the configuration file
  --verify              write: list the registers that differ from FILE
  --json                one JSON document on standard output, also on errors
  --log FILE            append the traffic as JSON lines to FILE

A write that stops early (time-out, signal, lost port) says which registers were written
and confirmed before it stopped. Each subcommand ends with exit status 1 when the module
reports status Error. Exit statuses as in &apos;telvora --help&apos;.
</source>
        <translation>Aufruf: telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE --port NAME

Die Setup-Register eines Moduls im Setup-Modus (9600 bit/s):
  read [-o FILE]        gibt die Register aus (--json: die Konfigurationsdatei selbst) oder
                        schreibt FILE (eine reguläre Datei, neu oder vollständig ersetzt)
  write FILE [--verify] schreibt ID-Code, Baudrate und die zehn Port-Bytes aus FILE, prüft
                        die Antwort jedes Schreibvorgangs und liest alles zurück; Exit-Status 1
                        nennt die nicht übernommenen Register; --verify listet zusätzlich jedes
                        Register, das von FILE abweicht
  default               schreibt die Werkseinstellung und prüft sie ebenso
  diff FILE             vergleicht das Modul Register für Register mit FILE; 1 bei Abweichung

Optionen:
  --port NAME           der Port (ein Name aus &apos;telvora ports&apos;)
  -o, --output FILE     read: die Konfigurationsdatei schreiben
  --verify              write: die von FILE abweichenden Register auflisten
  --json                ein JSON-Dokument auf der Standardausgabe, auch bei Fehlern
  --log FILE            den Datenverkehr als JSON-Zeilen an FILE anhängen

Ein Schreiben, das vorzeitig endet (Zeitüberschreitung, Signal, Port verloren), nennt die Register,
die bis dahin geschrieben und bestätigt wurden. Jeder Unterbefehl endet mit Exit-Status 1, wenn
das Modul den Status Error meldet. Exit-Status wie in &apos;telvora --help&apos;.
</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a status.</source>
        <translation>Die Antwort %1 des Moduls ist kein Status.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not an ID code.</source>
        <translation>Die Antwort %1 des Moduls ist kein ID-Code.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a baud rate index.</source>
        <translation>Die Antwort %1 des Moduls ist kein Baudraten-Index.</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a port byte.</source>
        <translation>Die Antwort %1 des Moduls ist kein Port-Byte.</translation>
    </message>
    <message>
        <source>%1: the module did not answer</source>
        <translation>%1: das Modul hat nicht geantwortet</translation>
    </message>
    <message>
        <source>The module reports status Error.</source>
        <translation>Das Modul meldet den Status Error.</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>weicht ab</translation>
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
        <source>written, confirmed</source>
        <translation>geschrieben, bestätigt</translation>
    </message>
    <message>
        <source>written, the reply reports another value</source>
        <translation>geschrieben, die Antwort meldet einen anderen Wert</translation>
    </message>
    <message>
        <source>All %1 registers were written; reading them back did not finish.</source>
        <translation>Alle %1 Register wurden geschrieben; das Zurücklesen wurde nicht beendet.</translation>
    </message>
    <message>
        <source>Stopped after writing %1 of %2 registers; written and confirmed: %3.</source>
        <translation>Angehalten nach %1 von %2 Registern; geschrieben und bestätigt: %3.</translation>
    </message>
    <message>
        <source>none</source>
        <comment>no registers</comment>
        <translation>keine</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file; the configuration is written only to a regular file</source>
        <translation>%1 ist %2, keine reguläre Datei; die Konfiguration wird nur in eine reguläre Datei geschrieben</translation>
    </message>
    <message>
        <source>%1 is not writable: %2</source>
        <translation>%1 ist nicht beschreibbar: %2</translation>
    </message>
    <message>
        <source>%1: the folder %2 does not exist</source>
        <translation>%1: der Ordner %2 existiert nicht</translation>
    </message>
    <message>
        <source>%1: the folder %2 is not writable: %3</source>
        <translation>%1: der Ordner %2 ist nicht beschreibbar: %3</translation>
    </message>
    <message>
        <source>%1: written %2, read back %3</source>
        <translation>%1: geschrieben %2, zurückgelesen %3</translation>
    </message>
    <message>
        <source>The module did not keep: %1</source>
        <translation>Das Modul hat nicht übernommen: %1</translation>
    </message>
    <message>
        <source>The module differs from the file.</source>
        <translation>Das Modul weicht von der Datei ab.</translation>
    </message>
    <message>
        <source>telvora config: %1</source>
        <translation>telvora config: %1</translation>
    </message>
    <message>
        <source>Write the configuration file.</source>
        <translation>Die Konfigurationsdatei schreiben.</translation>
    </message>
    <message>
        <source>Compare the module with the file afterwards.</source>
        <translation>Das Modul danach mit der Datei vergleichen.</translation>
    </message>
    <message>
        <source>This help.</source>
        <translation>Diese Hilfe.</translation>
    </message>
    <message>
        <source>no subcommand</source>
        <translation>kein Unterbefehl</translation>
    </message>
    <message>
        <source>unknown subcommand &quot;%1&quot;</source>
        <translation>unbekannter Unterbefehl &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 takes one FILE</source>
        <translation>%1 erwartet eine FILE</translation>
    </message>
    <message>
        <source>%1 takes no FILE</source>
        <translation>%1 erwartet keine FILE</translation>
    </message>
    <message>
        <source>-o belongs to read</source>
        <translation>-o gehört zu read</translation>
    </message>
    <message>
        <source>--verify belongs to write</source>
        <translation>--verify gehört zu write</translation>
    </message>
    <message>
        <source>no port given</source>
        <translation>kein Port angegeben</translation>
    </message>
    <message>
        <source>line %1 (%2) %3</source>
        <translation>Leitung %1 (%2) %3</translation>
    </message>
    <message>
        <source>line %1 (%2)</source>
        <translation>Leitung %1 (%2)</translation>
    </message>
    <message>
        <source>No ports found.</source>
        <translation>Keine Ports gefunden.</translation>
    </message>
    <message>
        <source>BIOS:    %1 %2</source>
        <translation>BIOS:    %1 %2</translation>
    </message>
    <message>
        <source>Status:  %1</source>
        <translation>Status:  %1</translation>
    </message>
    <message>
        <source>Directions (set bit = input): %1</source>
        <translation>Richtungen (gesetztes Bit = Eingang): %1</translation>
    </message>
    <message>
        <source>usage: telvora set LINE|all 0|1</source>
        <translation>Aufruf: telvora set LINE|all 0|1</translation>
    </message>
    <message>
        <source>telvora: LINE is 1..40 or all, not &apos;%1&apos;</source>
        <translation>telvora: LINE ist 1..40 oder all, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 is an input: nothing was sent</source>
        <translation>%1 ist ein Eingang: nichts gesendet</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not an output level.</source>
        <translation>Die Antwort %1 des Moduls ist kein Ausgangspegel.</translation>
    </message>
    <message>
        <source>%1 output level %2</source>
        <translation>%1 Ausgangspegel %2</translation>
    </message>
    <message>
        <source>The module reports a level other than %1 for line %2.</source>
        <translation>Das Modul meldet für Leitung %2 einen anderen Pegel als %1.</translation>
    </message>
    <message>
        <source>%1: module %2 did not answer on %3 at %4 bit/s</source>
        <translation>%1: Modul %2 hat an %3 mit %4 bit/s nicht geantwortet</translation>
    </message>
    <message>
        <source>(o output, i input; level)</source>
        <translation>(o Ausgang, i Eingang; Pegel)</translation>
    </message>
    <message>
        <source>Stopped by %1.</source>
        <translation>Angehalten durch %1.</translation>
    </message>
    <message>
        <source>signal %1</source>
        <translation>Signal %1</translation>
    </message>
    <message>
        <source>%1 reply came that did not match %2 and was thrown away (another module, operation, line or length); --log FILE records them.</source>
        <translation>%1 Antwort kam, die nicht zu %2 passte, und wurde verworfen (anderes Modul, andere Operation, Leitung oder Länge); --log FILE protokolliert sie.</translation>
    </message>
    <message>
        <source>%1 replies came that did not match %2 and were thrown away (another module, operation, line or length); --log FILE records them.</source>
        <translation>%1 Antworten kamen, die nicht zu %2 passten, und wurden verworfen (anderes Modul, andere Operation, Leitung oder Länge); --log FILE protokolliert sie.</translation>
    </message>
    <message>
        <source>Different replies came to one command (%1): %2; asking once more did not settle which is the module&apos;s.</source>
        <translation>Auf einen Befehl kamen verschiedene Antworten (%1): %2; auch eine erneute Anfrage klärte nicht, welche vom Modul stammt.</translation>
    </message>
    <message>
        <source>the request</source>
        <translation>der Anfrage</translation>
    </message>
    <message>
        <source>telvora: %1 cannot change the line&apos;s rate; scanning at %2 bit/s only (the gateway&apos;s rate, given with --rate)</source>
        <translation>telvora: %1 kann die Bitrate der Leitung nicht ändern; Suche nur mit %2 bit/s (die Bitrate des Gateways, mit --rate angegeben)</translation>
    </message>
    <message>
        <source>telvora: --ids takes NN or NN-MM within 01-32, not &apos;%1&apos;</source>
        <translation>telvora: --ids erwartet NN oder NN-MM innerhalb 01-32, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: scan needs rates of the module (1200..115200) and addresses 01..32</source>
        <translation>telvora: scan braucht Bitraten des Moduls (1200..115200) und Adressen 01..32</translation>
    </message>
    <message>
        <source>telvora: %1 refuses %2 bit/s: not scanned</source>
        <translation>telvora: %1 lehnt %2 bit/s ab: nicht durchsucht</translation>
    </message>
    <message>
        <source>Scanning at %1 bit/s: %2/%3, %4 found</source>
        <translation>Suche mit %1 bit/s: %2/%3, %4 gefunden</translation>
    </message>
    <message>
        <source>No modules found.</source>
        <translation>Keine Module gefunden.</translation>
    </message>
    <message>
        <source>any probe</source>
        <translation>einer Abfrage</translation>
    </message>
    <message>
        <source>Exit status:
  0   done
  1   the module answered with an error (status Error, a level other than the one asked
      for, an input line given to set, a register not kept, different replies to one
      command that asking once more did not settle) or a verify or diff found a difference
  2   bad usage or a bad file (also --log - with --json, an -o file that cannot be written,
      a network port such as tcp://host:99999 that cannot be)
  3   the port cannot be opened or was lost, or a gateway never reached the line
  4   no answer in time (replies that came and did not match are counted in the message)
  5   standard output or an output file could not be written, or --log lost lines
      (watch: standard output was not read or failed)
  6   a checkout was paused or aborted
  130 stopped by SIGINT (Ctrl-C), 143 by SIGTERM: the request on the line completes,
      nothing new is sent, what was done is printed; a second signal stops at once,
      still saying how (with --json its document)
With --json every command but watch prints one JSON document, also on errors:
  {&quot;error&quot;: {&quot;exit&quot;: 3, &quot;message&quot;: &quot;...&quot;}} (beside the command&apos;s own keys).</source>
        <translation>Exit-Status:
  0   erledigt
  1   das Modul antwortete mit einem Fehler (Status Error, ein anderer Pegel als verlangt,
      eine Eingangsleitung für set, ein nicht übernommenes Register, verschiedene Antworten
      auf einen Befehl, auch nach erneuter Frage) oder verify bzw. diff fand eine Abweichung
  2   falscher Aufruf oder fehlerhafte Datei (auch --log - mit --json, eine nicht
      schreibbare -o-Datei, ein unmöglicher Netzwerk-Port wie tcp://host:99999)
  3   der Port lässt sich nicht öffnen oder ging verloren, oder ein Gateway kam nie an die Leitung
  4   keine Antwort in der Zeit (gekommene, nicht passende Antworten zählt die Meldung)
  5   Standardausgabe oder Ausgabedatei nicht schreibbar, oder --log verlor Zeilen
      (watch: die Standardausgabe wurde nicht gelesen oder schlug fehl)
  6   eine Inbetriebnahmeprüfung wurde pausiert oder abgebrochen
  130 angehalten durch SIGINT (Strg-C), 143 durch SIGTERM: die Anfrage auf der Leitung wird
      beendet, nichts Neues gesendet, das Erledigte ausgegeben; ein zweites Signal hält sofort
      an und sagt dennoch, wie (mit --json sein Dokument)
Mit --json gibt jeder Befehl außer watch ein JSON-Dokument aus, auch bei Fehlern (auf Englisch):
  {&quot;error&quot;: {&quot;exit&quot;: 3, &quot;message&quot;: &quot;...&quot;}} (neben den eigenen Schlüsseln des Befehls).</translation>
    </message>
    <message>
        <source>Usage: %1

%2

Options:
  --port NAME     the port (a name of &apos;telvora ports&apos;)
  --rate N        bit rate (default 9600)
  --id NN         module address 01..32 (default 01)
  --site FILE     read, set, watch: the lines&apos; tags from a site file
  --json          one JSON document on standard output
  --log FILE      append the traffic as JSON lines to FILE (&apos;-&apos;: standard output;
                  refused with --json, whose document is standard output&apos;s)
  --rs485 MODE    who switches an RS485 line&apos;s direction: off (default), kernel, rts
  --rs485-config KEY=VALUE,...  RTS_ON_SEND, RTS_AFTER_SEND (0|1), RTS_DELAY_BEFORE_SEND,
                  RTS_DELAY_AFTER_SEND (ms), RX_DURING_TX (0|1)
  --echo MODE     the adapter&apos;s echo: auto (default), on, off
  --guard MS      quiet time after a reply before the next command (default 0)

</source>
        <translation>Aufruf: %1

%2

Optionen:
  --port NAME     der Port (ein Name aus &apos;telvora ports&apos;)
  --rate N        Bitrate (Standard 9600)
  --id NN         Moduladresse 01..32 (Standard 01)
  --site FILE     read, set, watch: die Tags der Leitungen aus einer Anlagendatei
  --json          ein JSON-Dokument auf der Standardausgabe
  --log FILE      den Datenverkehr als JSON-Zeilen an FILE anhängen (&apos;-&apos;: Standardausgabe;
                  nicht mit --json, dessen Dokument die Standardausgabe belegt)
  --rs485 MODE    wer die Richtung einer RS485-Leitung umschaltet: off (Standard), kernel, rts
  --rs485-config KEY=VALUE,...  RTS_ON_SEND, RTS_AFTER_SEND (0|1), RTS_DELAY_BEFORE_SEND,
                  RTS_DELAY_AFTER_SEND (ms), RX_DURING_TX (0|1)
  --echo MODE     das Echo des Adapters: auto (Standard), on, off
  --guard MS      Ruhezeit nach einer Antwort vor dem nächsten Befehl (Standard 0)

</translation>
    </message>
    <message>
        <source>telvora: checkout takes at most one subcommand, report</source>
        <translation>telvora: checkout nimmt höchstens einen Unterbefehl, report</translation>
    </message>
    <message>
        <source>the port list with details</source>
        <translation>die Portliste mit Details</translation>
    </message>
    <message>
        <source>The port list with details; the first word of each entry is the name --port takes.</source>
        <translation>Die Portliste mit Details; das erste Wort jedes Eintrags ist der Name, den --port nimmt.</translation>
    </message>
    <message>
        <source>BIOS name and version, status, the lines&apos; directions</source>
        <translation>BIOS-Name und -Version, Status, die Richtungen der Leitungen</translation>
    </message>
    <message>
        <source>BIOS name and version, status and the direction byte of each port (set bit = input).
Exit status 1 when the module reports status Error.</source>
        <translation>BIOS-Name und -Version, Status und das Richtungsbyte jedes Ports (gesetztes Bit = Eingang).
Exit-Status 1, wenn das Modul den Status Error meldet.</translation>
    </message>
    <message>
        <source>the 40 lines: direction and level</source>
        <translation>die 40 Leitungen: Richtung und Pegel</translation>
    </message>
    <message>
        <source>The 40 lines: direction and level (an output&apos;s latch, an input&apos;s level). With --site the
named lines are listed by their tags (in JSON a &quot;tag&quot; key), and the module&apos;s port and
rate come from the site file when --port is not given.</source>
        <translation>Die 40 Leitungen: Richtung und Pegel (der Zustand eines Ausgangs, der Pegel eines Eingangs). Mit --site
werden die benannten Leitungen mit ihren Tags aufgeführt (in JSON ein Schlüssel &quot;tag&quot;), und Port und
Bitrate des Moduls kommen aus der Anlagendatei, wenn --port fehlt.</translation>
    </message>
    <message>
        <source>switch outputs; prints the levels the module reports</source>
        <translation>Ausgänge schalten; gibt die vom Modul gemeldeten Pegel aus</translation>
    </message>
    <message>
        <source>Switches one output line (1..40, or its tag with --site: telvora set &quot;P-101 RUN&quot; 0 --site F,
which also picks the module, its port and rate) or every output (all) and prints the levels the module
reports. An input line is refused and nothing is sent. Exit status 1 when a reported
level differs from the one asked for.</source>
        <translation>Schaltet eine Ausgangsleitung (1..40, oder ihr Tag mit --site: telvora set &quot;P-101 RUN&quot; 0 --site F,
was auch das Modul, seinen Port und seine Bitrate wählt) oder jeden Ausgang (all) und gibt die vom Modul
gemeldeten Pegel aus. Eine Eingangsleitung wird abgelehnt und nichts gesendet. Exit-Status 1, wenn ein
gemeldeter Pegel vom verlangten abweicht.</translation>
    </message>
    <message>
        <source>live view of the lines until Ctrl-C</source>
        <translation>Live-Ansicht der Leitungen bis Strg-C</translation>
    </message>
    <message>
        <source>Polls the inputs every 250 ms until Ctrl-C or SIGTERM (exit status 0): redrawn in place
on a terminal, one frame (or JSON line) per change otherwise. A silent module shows
&quot;Time-Out&quot;; piped, one line when it goes silent and one when it answers again; with
--json {&quot;status&quot;: &quot;timeout&quot;, ...}. Standard output never holds the watch up: what a
pipe nobody reads cannot take is dropped and counted (exit status 5 at the end), a write
that fails ends it with status 5, a reader that has gone ends it by SIGPIPE.</source>
        <translation>Fragt die Eingänge alle 250 ms ab, bis Strg-C oder SIGTERM (Exit-Status 0): auf einem Terminal an Ort
und Stelle neu gezeichnet, sonst ein Bild (oder eine JSON-Zeile) je Änderung. Ein stummes Modul zeigt
&quot;Time-Out&quot;; über eine Pipe eine Zeile, wenn es verstummt, und eine, wenn es wieder antwortet; mit
--json {&quot;status&quot;: &quot;timeout&quot;, ...}. Die Standardausgabe hält watch nie auf: was eine Pipe, die niemand
liest, nicht aufnimmt, wird verworfen und gezählt (Exit-Status 5 am Ende), ein fehlgeschlagenes Schreiben
beendet es mit Status 5, ein verschwundener Leser beendet es durch SIGPIPE.</translation>
    </message>
    <message>
        <source>find the modules on the line</source>
        <translation>die Module auf der Leitung finden</translation>
    </message>
    <message>
        <source>Asks each address at each rate for its BIOS and lists the modules found, also a module
in setup mode. Nothing is written. --rate may repeat (default: all eight rates; a rate
given twice counts once); --ids limits the addresses (default 01-32); --patience is how
long a reply&apos;s first byte may take after the probe (default 100 ms).</source>
        <translation>Fragt jede Adresse mit jeder Bitrate nach ihrem BIOS und listet die gefundenen Module, auch ein Modul
im Setup-Modus. Es wird nichts geschrieben. --rate kann wiederholt werden (Standard: alle acht Bitraten;
eine doppelt angegebene zählt einmal); --ids begrenzt die Adressen (Standard 01-32); --patience ist, wie
lange das erste Byte einer Antwort nach der Abfrage dauern darf (Standard 100 ms).</translation>
    </message>
    <message>
        <source>read, write, compare the setup registers (see: config --help)</source>
        <translation>die Setup-Register lesen, schreiben, vergleichen (siehe: config --help)</translation>
    </message>
    <message>
        <source>the loop check of a module of a site file, with its record</source>
        <translation>die Schleifenprüfung eines Moduls einer Anlagendatei, mit Protokoll</translation>
    </message>
    <message>
        <source>Command line for TELVORA remote I/O modules: what the monitor and setup windows do.</source>
        <translation>Befehlszeile für TELVORA-Remote-I/O-Module: was die Monitor- und Setup-Fenster tun.</translation>
    </message>
    <message>
        <source>Commands (telvora COMMAND --help for each):</source>
        <translation>Befehle (telvora BEFEHL --help für jeden):</translation>
    </message>
    <message>
        <source>The program&apos;s version.</source>
        <translation>Die Version des Programms.</translation>
    </message>
    <message>
        <source>The language of the texts for a person: %1 (default: the locale&apos;s). JSON, exit statuses and files stay the same in every language.</source>
        <translation>Die Sprache der Texte für Menschen: %1 (Standard: die des Gebietsschemas). JSON, Exit-Status und Dateien sind in jeder Sprache gleich.</translation>
    </message>
    <message>
        <source>The port (a name of `telvora ports`).</source>
        <translation>Der Port (ein Name aus `telvora ports`).</translation>
    </message>
    <message>
        <source>Bit rate (default 9600).</source>
        <translation>Bitrate (Standard 9600).</translation>
    </message>
    <message>
        <source>Module address 01..32 (default 01).</source>
        <translation>Moduladresse 01..32 (Standard 01).</translation>
    </message>
    <message>
        <source>One JSON document on standard output, also on errors; its texts are English.</source>
        <translation>Ein JSON-Dokument auf der Standardausgabe, auch bei Fehlern; seine Texte sind Englisch.</translation>
    </message>
    <message>
        <source>Append the traffic as JSON lines to FILE (&apos;-&apos;: standard output, not with --json): frames with their meaning and reply times, bytes thrown away, time-outs.</source>
        <translation>Den Datenverkehr als JSON-Zeilen an FILE anhängen (&apos;-&apos;: Standardausgabe, nicht mit --json): Frames mit ihrer Bedeutung und Antwortzeiten, verworfene Bytes, Zeitüberschreitungen.</translation>
    </message>
    <message>
        <source>scan: the addresses, NN or NN-MM.</source>
        <translation>scan: die Adressen, NN oder NN-MM.</translation>
    </message>
    <message>
        <source>scan: how long a reply&apos;s first byte may take (default 100).</source>
        <translation>scan: wie lange das erste Byte einer Antwort dauern darf (Standard 100).</translation>
    </message>
    <message>
        <source>checkout: the site file.</source>
        <translation>checkout: die Anlagendatei.</translation>
    </message>
    <message>
        <source>checkout: the module&apos;s address in the site file.</source>
        <translation>checkout: die Adresse des Moduls in der Anlagendatei.</translation>
    </message>
    <message>
        <source>checkout: who checks.</source>
        <translation>checkout: wer prüft.</translation>
    </message>
    <message>
        <source>checkout: where its files go (default: here).</source>
        <translation>checkout: wohin die Dateien gehen (Standard: hier).</translation>
    </message>
    <message>
        <source>checkout: start another over a finished one.</source>
        <translation>checkout: eine weitere über einer abgeschlossenen beginnen.</translation>
    </message>
    <message>
        <source>checkout: a4 or letter.</source>
        <translation>checkout: a4 oder letter.</translation>
    </message>
    <message>
        <source>checkout: every module of the site file, in its order.</source>
        <translation>checkout: jedes Modul der Anlagendatei, in ihrer Reihenfolge.</translation>
    </message>
    <message>
        <source>telvora: no line is tagged &apos;%1&apos; in the site file</source>
        <translation>telvora: keine Leitung hat in der Anlagendatei das Tag &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: %1
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: %1
Siehe &apos;telvora --help&apos;.</translation>
    </message>
    <message>
        <source>Usage: telvora [options] command [arguments]</source>
        <translation>Aufruf: telvora [Optionen] Befehl [Argumente]</translation>
    </message>
    <message>
        <source>telvora: --port %1</source>
        <translation>telvora: --port %1</translation>
    </message>
    <message>
        <source>telvora: --rate takes a positive bit rate, not &apos;%1&apos;</source>
        <translation>telvora: --rate erwartet eine positive Bitrate, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --id takes 01..32, not &apos;%1&apos;</source>
        <translation>telvora: --id erwartet 01..32, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --patience takes 0..60000 ms, not &apos;%1&apos;</source>
        <translation>telvora: --patience erwartet 0..60000 ms, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --log - and --json would both write to standard output; give --log a file</source>
        <translation>telvora: --log - und --json würden beide auf die Standardausgabe schreiben; geben Sie --log eine Datei</translation>
    </message>
    <message>
        <source>%1 log lines were dropped</source>
        <translation>%1 Log-Zeilen wurden verworfen</translation>
    </message>
    <message>
        <source>telvora: %1 log lines were dropped</source>
        <translation>telvora: %1 Log-Zeilen wurden verworfen</translation>
    </message>
    <message>
        <source>telvora: a command is needed.
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: ein Befehl wird benötigt.
Siehe &apos;telvora --help&apos;.</translation>
    </message>
    <message>
        <source>telvora: unknown command &apos;%1&apos;
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: unbekannter Befehl &apos;%1&apos;
Siehe &apos;telvora --help&apos;.</translation>
    </message>
    <message>
        <source>telvora: %1 takes no arguments</source>
        <translation>telvora: %1 nimmt keine Argumente</translation>
    </message>
    <message>
        <source>telvora: %1 needs --port NAME (see &apos;telvora ports&apos;)</source>
        <translation>telvora: %1 braucht --port NAME (siehe &apos;telvora ports&apos;)</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>Standardausgabe</translation>
    </message>
    <message>
        <source>telvora: %1 writes to standard output were dropped: it was not being read</source>
        <translation>telvora: %1 Schreibvorgänge auf die Standardausgabe wurden verworfen: sie wurde nicht gelesen</translation>
    </message>
    <message>
        <source>telvora: cannot write standard output: %1</source>
        <translation>telvora: Standardausgabe kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Status: %1   Heartbeat: %2</source>
        <translation>Status: %1   Heartbeat: %2</translation>
    </message>
    <message>
        <source>Module %1 answers again.</source>
        <translation>Modul %1 antwortet wieder.</translation>
    </message>
</context>
</TS>
