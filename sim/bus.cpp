/*
 * Decides which modules on a shared line act on a frame and which single reply leaves it, and
 * turns --module values into start configurations. deliver() offers a frame to the stations in bus
 * order and gathers one result. stationWithIdCode() returns the first match, so it relies on
 * distinct ID codes, which parseModuleOptions() enforces for the start values.
 */
#include "sim/bus.h"

#include "protocol/frame.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace telvora::sim {

namespace {

struct BusText {
    Q_DECLARE_TR_FUNCTIONS(BusText)
};

} // namespace

Bus::Bus(const QList<Module*>& modules)
{
    Q_ASSERT(!modules.isEmpty());
    m_stations.resize(size_t(modules.size()));
    for (qsizetype i = 0; i < modules.size(); ++i)
        m_stations[size_t(i)].module = modules[i];
}

Bus::Delivery Bus::deliver(const QByteArray& frame, qint32 lineRate)
{
    Delivery d;
    for (int i = 0; i < size(); ++i) {
        Station& s = m_stations[size_t(i)];
        Module& m = *s.module;
        // These tests come before the busy test, so a frame the module would not have heard
        // anyway, say one at 19200 bit/s while it listens at 9600, is not counted as dropped.
        if (s.faults.silent || m.listeningRate() != lineRate || !m.isAddressedBy(frame))
            continue;
        if (s.replyPending) {
            ++s.droppedWhileBusy;
            continue;
        }
        // Read before handleFrame(), because the frame may itself write a new ID code.
        const quint8 idCode = m.configuration().idCode;
        const QByteArray reply = m.handleFrame(frame);
        // Asked before the empty-reply test, so a write that gets no answer is still reported.
        if (m.takeConfigurationChanged())
            d.configurationChanged << i;
        if (reply.isEmpty())
            continue;
        // A module in setup mode takes every frame: its answer is the one the setup program waits for.
        const bool outranks = d.station < 0 || (m.mode() == Mode::Setup &&
                                                m_stations[size_t(d.station)].module->mode() != Mode::Setup);
        // The first reply holds its place against later run-mode replies. A setup-mode reply
        // replaces a run-mode one, but a second setup-mode reply does not replace the first.
        if (outranks) {
            d.station = i;
            d.reply = reply;
            d.idCode = idCode;
        }
    }
    return d;
}

int Bus::stationWithIdCode(quint8 idCode) const
{
    for (int i = 0; i < size(); ++i) {
        if (m_stations[size_t(i)].module->configuration().idCode == idCode)
            return i;
    }
    return -1;
}

int Bus::stationInSetupMode() const
{
    for (int i = 0; i < size(); ++i) {
        if (m_stations[size_t(i)].module->mode() == Mode::Setup)
            return i;
    }
    return -1;
}

std::optional<Configuration> parseModuleOption(const QString& text, QString* error)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{2})(?:@([0-9]+))?$"));
    const QRegularExpressionMatch match = form.match(text);
    auto fail = [&](const QString& why) {
        if (error)
            *error = BusText::tr("module \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (!match.hasMatch())
        return fail(BusText::tr("give ID[@RATE], for example 05 or 17@19200"));
    // The pattern lets any two digits through, so 00 and 33 are refused only by this range test.
    const int id = match.captured(1).toInt();
    if (id < 1 || id > 32)
        return fail(BusText::tr("the ID is 01-32"));
    Configuration config;
    // The address's digits are the ID code's hex digits.
    config.idCode = HexStr2ToByte(match.captured(1));
    if (match.hasCaptured(2)) {
        // A digit string too large for an int clears ok, which leaves index empty and ends in the
        // same error as an unlisted rate.
        bool ok = false;
        const qint32 rate = match.captured(2).toInt(&ok);
        const std::optional<int> index = ok ? module::bitRateIndex(rate) : std::nullopt;
        if (!index)
            return fail(
                BusText::tr("the rate is one of %1").arg(module::bitRateTexts().join(QLatin1Char(' '))));
        config.baudIndex = quint8(*index);
    }
    return config;
}

std::optional<QList<Configuration>> parseModuleOptions(const QStringList& values, QString* error)
{
    QList<Configuration> configs;
    for (const QString& text : values) {
        const std::optional<Configuration> config = parseModuleOption(text, error);
        if (!config)
            return std::nullopt;
        // Each value is compared with those accepted before it, so "05 05@19200" fails at the
        // second: a different rate does not make the ID distinct.
        for (const Configuration& earlier : configs) {
            if (earlier.idCode == config->idCode) {
                if (error)
                    *error = BusText::tr("module ID %1 is given twice; every module on a line needs its own")
                                 .arg(HexByteToStr2(config->idCode));
                return std::nullopt;
            }
        }
        configs << *config;
    }
    return configs;
}

} // namespace telvora::sim
