// The simulator in the technician's language: its help, its start errors and what it says while
// it runs are translated; the exit statuses, the control commands and the frame log are not.
#include "port/systemserialport.h"
#include "tests/sim/simprogram.h"
#include "windowcore/devicelink.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace telvora::sim {
namespace {

using testing::SimProgramTest;

/// How a language is asked for: the option, or the locale of the environment.
struct Asked {
    const char* name;
    QStringList option; ///< before the program's own arguments
    const char* lang;   ///< LANG, with LC_ALL unset; nullptr for the English locale
};

class SimLanguage : public SimProgramTest {
protected:
    void choose(const Asked& asked)
    {
        env.remove("LC_ALL");
        env.remove("LANGUAGE");
        env.remove("LC_MESSAGES");
        env.insert("LANG", QString::fromLatin1(asked.lang ? asked.lang : "C.UTF-8"));
        m_option = asked.option;
    }
    /// Runs the simulator to its end: its exit status, standard output and error.
    struct Run {
        int status = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList& args)
    {
        QProcess p;
        start(p, m_option + args);
        Run r;
        EXPECT_TRUE(finished(p));
        r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QStringList m_option;
};

TEST_F(SimLanguage, HelpIsInTheLanguageAskedFor)
{
    const Run english = run({"--help"});
    ASSERT_EQ(english.status, 0);
    ASSERT_TRUE(english.out.contains("Plays TELVORA remote I/O modules")) << english.out.toStdString();
    const struct {
        Asked asked;
        const char* description;
        const char* option;
    } cases[] = {
        {{"de by option", {"--lang", "de"}, nullptr},
         "Spielt TELVORA-Remote-I/O-Module",
         "Name des virtuellen Ports"},
        {{"de by locale", {}, "de_AT.UTF-8"},
         "Spielt TELVORA-Remote-I/O-Module",
         "Jede N-te Antwort verlieren."},
        {{"zh_CN by option", {"--lang=zh_CN"}, nullptr}, "模拟 TELVORA 远程 I/O 模块", "虚拟端口名"},
        {{"zh_CN by locale", {}, "zh_CN.UTF-8"}, "模拟 TELVORA 远程 I/O 模块", "丢弃每第 N 个应答"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.name);
        choose(c.asked);
        const Run r = run({"--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.description))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.option))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("Plays TELVORA")) << r.out.toStdString();
        // Option names are the same in every language.
        for (const char* name : {"--module", "--replay", "--lang <CODE>", "--noise-bytes <HEX>"})
            EXPECT_TRUE(r.out.contains(name)) << name;
    }
}

TEST_F(SimLanguage, AnUnknownLanguageIsBadUsage)
{
    for (const QStringList& args :
         {QStringList{"--lang", "xx"}, QStringList{"--lang=tlh"}, QStringList{"--lang"}}) {
        const Run r = run(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("telvora-sim: --lang")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// A start error in German has the English one's exit status: only its words change.
TEST_F(SimLanguage, StartErrorsAreTranslatedWithTheSameStatus)
{
    const struct {
        const char* name;
        QStringList args;
        const char* english;
        const char* german;
    } cases[] = {
        {"a bad option's value",
         {"--mode", "bogus"},
         "option \"mode bogus\": usage: mode run|setup",
         "Option \"mode bogus\": Aufruf: mode run|setup"},
        {"a bad port name", {"--name", "a b"}, "is not a usable port name", "ist kein brauchbarer Portname"},
        {"two modules with one ID",
         {"--module", "05", "--module", "05"},
         "module ID 05 is given twice",
         "Modul-ID 05 ist doppelt angegeben"},
        {"an option that needs another",
         {"--fast"},
         "--fast goes with --replay",
         "--fast gehört zu --replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose({"en", {}, nullptr});
        const Run english = run(c.args);
        EXPECT_TRUE(english.err.contains(c.english)) << english.err.toStdString();
        choose({"de", {}, "de_DE.UTF-8"});
        const Run german = run(c.args);
        EXPECT_TRUE(german.err.contains(QString::fromUtf8(c.german))) << german.err.toStdString();
        EXPECT_EQ(german.status, english.status);
        EXPECT_EQ(german.status, 2);
    }
}

// Running in German: the start lines and the console's answers are German, the control
// commands stay as they are, and the frame log is what it is in English.
TEST_F(SimLanguage, WhatItSaysWhileRunningIsGermanItsLogIsNot)
{
    choose({"de", {"--lang", "de"}, nullptr});
    const QString logPath = filePath("frames.jsonl");
    start(sim, m_option + QStringList{"--address", "07", "--log", logPath});
    ASSERT_TRUE(outputUntil(sim, "listet die Befehle auf").contains("telvora-sim: Port sim0 -> /dev/pts/"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Betriebsmodus, Adresse 07")) << out.toStdString();
    sim.write("bogus\ninput 3 0\nstatus\n");
    outputUntil(sim, "Eingangspegel");
    EXPECT_TRUE(out.contains("Fehler: unbekannter Befehl \"bogus\"; \"help\" listet sie auf"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Eingangspegel   FB FF FF FF FF")) << out.toStdString();

    DeviceLink link(std::make_unique<SystemSerialPort>());
    QString error;
    ASSERT_TRUE(link.open(portPath("sim0"), 9600, &error)) << error.toStdString();
    EXPECT_EQ(ask(link, "*07:1,00=00\r\n"), QStringList({"*07:E1,00=00"}));
    sim.terminate();
    ASSERT_TRUE(finished(sim));
    EXPECT_EQ(sim.exitCode(), 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
    EXPECT_EQ(first.value("dir").toString(), "rx");
    EXPECT_EQ(first.value("text").toString(), "*07:1,00=00");
    for (const QString& key : first.keys())
        EXPECT_TRUE(QStringList({"t_us", "dir", "text", "module", "rate"}).contains(key))
            << key.toStdString();
}

} // namespace
} // namespace telvora::sim
