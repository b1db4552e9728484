#include "configcommand.h"

#include "configfile.h"
#include "modulefacts.h"
#include "portfactory.h"
#include "setupmodel.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace telvora::cli {

namespace {

using setup::SetupModel;

const QString kUsage = QStringLiteral("usage: telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE");

/// The setup window's model on the chosen port, with its message boxes and time-outs turned
/// into the exit status of the command line.
class ConfigSession {
public:
    ConfigSession(const ConfigContext& context, QTextStream& err)
        : m_model(context.makePort ? context.makePort() : makeSerialPort()), m_err(err)
    {
        m_model.setWaitInterval(context.waitMs);
        if (context.log)
            context.log->attach(m_model.recorder());
        // Only the named port: the machine's own ports are never listed, let alone opened.
        m_model.setPortDiscovery([name = context.portName](QStringList& list) { list = QStringList{name}; });
        m_model.setMessageBox([this](SetupModel::Message kind, const QString& text) {
            m_messages.push_back({kind, text});
        });
        QObject::connect(&m_model.StatusConnect(), &Control::textChanged, &m_model, [this] {
            if (m_model.StatusConnect().text() == module::kTimeOut)
                m_timedOut = true;
        });
        m_model.FormCreate();
        m_model.selectPort(context.portName, true);
    }
    ~ConfigSession()
    {
        if (m_model.link().isOpen())
            m_model.ClosePortClick();
    }

    SetupModel& model() { return m_model; }

    /// Opens the port and reads the module's BIOS register, as the window's Open does.
    int open()
    {
        m_model.OpenPortClick();
        if (const int status = failure(); status != kDone)
            return status;
        return m_model.StatusConnect().text() == module::kConnectOk ? kDone : reportTimeOut();
    }

    /// The exit status of what went wrong so far, after reporting it; kDone when nothing did.
    /// The port comes first: a lost device also leaves its wait unanswered.
    int failure()
    {
        if (const Message* m = find(SetupModel::Message::Error)) {
            m_err << m->text << '\n';
            return kPortFailed;
        }
        if (m_timedOut)
            return reportTimeOut();
        if (const Message* m = find(SetupModel::Message::Missing)) {
            m_err << m->text << '\n';
            return kBadUsage;
        }
        return kDone;
    }

    /// SAVE CONFIG's read-back message, if it gave one.
    std::optional<QString> mismatch() const
    {
        if (const Message* m = find(SetupModel::Message::Mismatch))
            return m->text;
        return std::nullopt;
    }

private:
    struct Message {
        SetupModel::Message kind;
        QString text;
    };

    const Message* find(SetupModel::Message kind) const
    {
        for (const Message& m : m_messages) {
            if (m.kind == kind)
                return &m;
        }
        return nullptr;
    }
    int reportTimeOut()
    {
        m_err << module::kTimeOut << ": the module did not answer\n";
        return kNoAnswer;
    }

    SetupModel m_model;
    QTextStream& m_err;
    std::vector<Message> m_messages;
    bool m_timedOut = false;
};

/// Registers 02..13 as a person reads them: number, name, value as the window shows it.
void printConfiguration(QTextStream& out, const module::Configuration& config)
{
    for (const config::RegisterDifference& row : config::compareConfigurations(config, config))
        out << QStringLiteral("%1  %2 %3\n").arg(row.reg, 2, 10, QLatin1Char('0')).arg(row.name, -20).arg(row.left);
}

QByteArray differencesJson(const std::vector<config::RegisterDifference>& rows)
{
    QJsonArray list;
    for (const config::RegisterDifference& row : rows) {
        list.append(QJsonObject{{QStringLiteral("register"), row.reg},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("file"), row.left},
                                {QStringLiteral("module"), row.right},
                                {QStringLiteral("differs"), row.differs}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

void printDifferences(QTextStream& out, const std::vector<config::RegisterDifference>& rows, bool onlyDiffering)
{
    const auto line = [&out](const QString& reg, const QString& name, const QString& file, const QString& held,
                             bool differs) {
        QString text = QStringLiteral("%1  %2 %3 %4 %5")
                           .arg(reg)
                           .arg(name, -20)
                           .arg(file, -7)
                           .arg(held, -7)
                           .arg(differs ? QStringLiteral("differs") : QString());
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out << text << '\n';
    };
    if (!onlyDiffering)
        line(QStringLiteral("RR"), QStringLiteral("Register"), QStringLiteral("File"), QStringLiteral("Module"), false);
    for (const config::RegisterDifference& row : rows) {
        if (!onlyDiffering || row.differs)
            line(QStringLiteral("%1").arg(row.reg, 2, 10, QLatin1Char('0')), row.name, row.left, row.right, row.differs);
    }
}

bool anyDiffers(const std::vector<config::RegisterDifference>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const config::RegisterDifference& r) { return r.differs; });
}

/// What the module holds, by READ CONFIG; the exit status when it could not be read.
int readModule(ConfigSession& session, QTextStream& err, module::Configuration* config)
{
    QString problem;
    const std::optional<module::Configuration> held = session.model().readModuleConfiguration(&problem);
    if (const int status = session.failure(); status != kDone)
        return status;
    if (!held) {
        err << problem << '\n';
        return kModuleError;
    }
    *config = *held;
    return kDone;
}

struct Streams {
    QTextStream& out;
    QTextStream& err;
};

int runRead(const ConfigContext& context, Streams io, const QString& outputFile)
{
    ConfigSession session(context, io.err);
    if (const int status = session.open(); status != kDone)
        return status;
    module::Configuration config;
    if (const int status = readModule(session, io.err, &config); status != kDone)
        return status;
    if (!outputFile.isEmpty()) {
        QString error;
        if (!config::writeConfigFile(outputFile, config, &error)) {
            io.err << error << '\n';
            return kBadUsage;
        }
    }
    if (context.json)
        io.out << config::toJson(config);
    else
        printConfiguration(io.out, config);
    return kDone;
}

int runWrite(const ConfigContext& context, Streams io, const module::Configuration& file, bool verify)
{
    ConfigSession session(context, io.err);
    if (const int status = session.open(); status != kDone)
        return status;
    session.model().loadConfiguration(file);
    session.model().SaveConfigClick();
    if (const int status = session.failure(); status != kDone)
        return status;
    if (verify) {
        // SAVE CONFIG has just read every register back: the window shows what the module holds.
        QString missing;
        const std::optional<module::Configuration> held = session.model().shownConfiguration(&missing);
        if (!held) {
            io.err << missing << '\n';
            return kModuleError;
        }
        const std::vector<config::RegisterDifference> rows = config::compareConfigurations(file, *held);
        if (context.json)
            io.out << differencesJson(rows);
        else
            printDifferences(io.out, rows, true);
        return anyDiffers(rows) ? kModuleError : kDone;
    }
    if (const std::optional<QString> mismatch = session.mismatch()) {
        io.err << *mismatch << '\n';
        return kModuleError;
    }
    return kDone;
}

int runDefault(const ConfigContext& context, Streams io)
{
    ConfigSession session(context, io.err);
    if (const int status = session.open(); status != kDone)
        return status;
    session.model().SaveToDefaultClick();
    return session.failure();
}

int runDiff(const ConfigContext& context, Streams io, const module::Configuration& file)
{
    ConfigSession session(context, io.err);
    if (const int status = session.open(); status != kDone)
        return status;
    module::Configuration held;
    if (const int status = readModule(session, io.err, &held); status != kDone)
        return status;
    const std::vector<config::RegisterDifference> rows = config::compareConfigurations(file, held);
    if (context.json)
        io.out << differencesJson(rows);
    else
        printDifferences(io.out, rows, false);
    return anyDiffers(rows) ? kModuleError : kDone;
}

int badUsage(QTextStream& err, const QString& text)
{
    err << "telvora config: " << text << '\n' << kUsage << '\n';
    return kBadUsage;
}

} // namespace

int runConfigCommand(const QStringList& arguments, const ConfigContext& context)
{
    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    const Streams io{context.out ? *context.out : stdOut, context.err ? *context.err : stdErr};

    QCommandLineParser parser;
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the configuration file."), QStringLiteral("FILE"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"),
                                          QStringLiteral("Compare the module with the file afterwards."));
    parser.addOption(outputOption);
    parser.addOption(verifyOption);
    if (!parser.parse(QStringList{QStringLiteral("config")} + arguments))
        return badUsage(io.err, parser.errorText());
    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    const QStringList operands = words.mid(1);
    const bool wantsFile = command == QStringLiteral("write") || command == QStringLiteral("diff");

    if (command != QStringLiteral("read") && command != QStringLiteral("default") && !wantsFile)
        return badUsage(io.err, command.isEmpty() ? QStringLiteral("no subcommand")
                                                  : QStringLiteral("unknown subcommand \"%1\"").arg(command));
    if (operands.size() != (wantsFile ? 1 : 0))
        return badUsage(io.err, wantsFile ? QStringLiteral("%1 takes one FILE").arg(command)
                                          : QStringLiteral("%1 takes no FILE").arg(command));
    if (parser.isSet(outputOption) && command != QStringLiteral("read"))
        return badUsage(io.err, QStringLiteral("-o belongs to read"));
    if (parser.isSet(verifyOption) && command != QStringLiteral("write"))
        return badUsage(io.err, QStringLiteral("--verify belongs to write"));
    if (context.portName.isEmpty())
        return badUsage(io.err, QStringLiteral("no port given"));

    // A bad file is reported before the port is touched.
    module::Configuration file;
    if (wantsFile) {
        QString error;
        const std::optional<module::Configuration> read = config::readConfigFile(operands[0], &error);
        if (!read) {
            io.err << error << '\n';
            return kBadUsage;
        }
        file = *read;
    }

    if (command == QStringLiteral("read"))
        return runRead(context, io, parser.value(outputOption));
    if (command == QStringLiteral("write"))
        return runWrite(context, io, file, parser.isSet(verifyOption));
    if (command == QStringLiteral("diff"))
        return runDiff(context, io, file);
    return runDefault(context, io);
}

} // namespace telvora::cli
