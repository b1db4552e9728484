#pragma once

#include "cli/run.h"
#include "engine/modulestate.h"
#include "files/sitefile.h"
#include "protocol/frame.h"
#include "protocol/modulefacts.h"
#include "traffic/trafficlog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// The commands of telvora that talk to one module behind --port, and the port list.
namespace telvora::cli {

using engine::Engine;
using engine::ModuleState;
using engine::Outcome;
using engine::Result;
using engine::Sequence;

struct Common {
    /// The module's names from --site; null without one.
    const site::Module* named = nullptr;
    const site::Site* site = nullptr;
    QString port;
    qint32 rate = 9600;
    int address = 1;
    bool json = false;
};

QString portName(int portIndex);
/// "line 7 (P0.6)", with the line's tag from a site file when it has one.
QString lineName(int line, const site::Module* named = nullptr);

/// One module behind --port, on the engine, for one command.
class ModuleRun : public EngineRun {
public:
    ModuleRun(const Common& common, const RunHooks& hooks, traffic::LogWriter& log, Output& io)
        : EngineRun({traffic::Protocol::Monitor, hooks.makePort, hooks.restMarginMs, log.isOpen() ? &log : nullptr,
                     hooks.stopping},
                    io),
          m_common(common), m_hooks(hooks)
    {
        if (const site::Site* site = common.site)
            recorder().setNames([site](const QString& frame, const QString& words) {
                return site::wordsWithTag(*site, frame, words);
            });
    }

    ModuleState& state() { return m_state; }
    const Common& common() const { return m_common; }
    const RunHooks& hooks() const { return m_hooks; }

    /// Opens the port and runs the open sequence (plus the input read), then `then`; a
    /// failure ends the command.
    int exec(bool readInputs, const std::function<void()>& then)
    {
        return EngineRun::exec(
            m_common.port, m_common.rate,
            [this, readInputs] {
                addOpenSequence(sequence(), m_common.address, m_hooks.replyMs, m_state);
                if (readInputs)
                    addInputRead(sequence(), m_common.address, m_hooks.replyMs, m_state);
            },
            [this, then](const Result* stoppedBy) {
                if (stoppedBy)
                    finish(fail(*stoppedBy));
                else
                    then();
            });
    }

    /// Reports a request that failed; the exit status.
    int fail(const Result& r, QJsonObject document = {})
    {
        const Failure f = failureOf(r, sequence(), loop().stopSignal(), timeOutText());
        return io().finish(f.status, document, f.message);
    }

    QString timeOutText() const
    {
        return Cli::tr("%1: module %2 did not answer on %3 at %4 bit/s")
            .arg(module::kTimeOut, IntToStr2(m_common.address), m_common.port)
            .arg(m_common.rate);
    }

    /// The status to end with once the module answered everything: 1 for status Error.
    int statusExit(QJsonObject document = {})
    {
        if (m_state.status == module::kStatusError)
            return io().finish(kModuleError, document, Cli::tr("The module reports status Error."));
        return io().finish(kDone, document);
    }

    QJsonObject lineObject(int line, int level) const
    {
        QJsonObject object{{QStringLiteral("line"), line},
                           {QStringLiteral("port"), portName(module::portOfLine(line))},
                           {QStringLiteral("bit"), module::bitOfLine(line)},
                           {QStringLiteral("direction"),
                            m_state.isOutput(line) ? QStringLiteral("output") : QStringLiteral("input")},
                           {QStringLiteral("level"), level}};
        if (const site::Line* l = m_common.named ? m_common.named->find(line) : nullptr)
            object.insert(QStringLiteral("tag"), l->tag);
        return object;
    }

    QJsonArray allLines() const
    {
        QJsonArray lines;
        for (int k = 1; k <= module::kLineCount; ++k)
            lines.append(lineObject(k, m_state.level(k)));
        return lines;
    }

    /// Five rows of eight as in the window: the port's name, then bits 7..0, "o" output,
    /// "i" input, with the level.
    QStringList lineRows() const
    {
        QStringList rows{QStringLiteral("      7  6  5  4  3  2  1  0   ") +
                         Cli::tr("(o output, i input; level)")};
        for (int p = 0; p < module::kPortCount; ++p) {
            QString row = portName(p).leftJustified(4);
            for (int bit = module::kLinesPerPort - 1; bit >= 0; --bit) {
                const int k = module::port(p).firstLine + bit;
                row += QStringLiteral(" %1%2")
                           .arg(m_state.isOutput(k) ? QLatin1Char('o') : QLatin1Char('i'))
                           .arg(m_state.level(k));
            }
            rows << row;
        }
        if (m_common.named) {
            for (const site::Line& l : m_common.named->lines)
                rows << QStringLiteral("%1 %2 %3%4")
                            .arg(IntToStr2(l.line), l.tag.leftJustified(20))
                            .arg(m_state.isOutput(l.line) ? QLatin1Char('o') : QLatin1Char('i'))
                            .arg(m_state.level(l.line));
        }
        return rows;
    }

    QString directionByte(int portIndex) const
    {
        return HexByteToStr2(m_state.directions[size_t(portIndex)]);
    }

private:
    Common m_common;
    const RunHooks& m_hooks;
    ModuleState m_state;
};

int portsCommand(const RunHooks& hooks, Output& io);
int infoCommand(ModuleRun& run);
int readCommand(ModuleRun& run);
int setCommand(ModuleRun& run, const QStringList& args, Output& io);
/// The live view until Ctrl-C or SIGTERM.
int watchCommand(ModuleRun& run);
int scanCommand(const Common& common, const QList<qint32>& rates, const QString& ids,
                std::optional<int> patienceMs, const RunHooks& hooks, traffic::LogWriter& log, Output& io);

} // namespace telvora::cli
