/*
 * Turns the bridge's counters and states into one text that Prometheus can scrape. metricsText()
 * reads module figures from the poller and takes the bridge's and the process's figures as ready
 * structs, so it asks neither the broker nor /proc itself. It writes through a Writer, which only
 * appends: a family's heading must come first and its samples straight after it. processFigures()
 * is the part that touches the system, and a caller runs it beforehand to get the third argument.
 */
#include "bridge/metrics.h"

#include "bridge/buspoller.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <functional>

#include <unistd.h>

namespace telvora::bridge {

namespace {

/// A label value as the text format wants it: backslash, double quote and newline escaped.
QString labelValue(const QString& text)
{
    // Backslashes go first. Done later, the replacement would double the backslashes just added
    // for quotes and newlines, and a"b would end up as a\\"b instead of a\"b.
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

// The fewest digits that read back as the same double, so 0.1 is written as 0.1 and no precision
// is lost.
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Builds the text in order and checks nothing: names, label escaping and the grouping of samples
// under their family are up to the caller.
class Writer {
public:
    void family(const char* name, const char* type, const char* help)
    {
        // One arg() call with three strings fills the places in a single pass, so a percent sign
        // in a help text would not be taken for a place. The name, %1, is used in both lines.
        m_text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                      .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
    }
    void sample(const QString& name, const QString& labels, double value)
    {
        m_text += name;
        // Without labels the braces are left out as well: telvora_bus_port_up 1.
        if (!labels.isEmpty())
            m_text += QLatin1Char('{') + labels + QLatin1Char('}');
        m_text += QLatin1Char(' ') + number(value) + QLatin1Char('\n');
    }
    QByteArray text() const { return m_text.toUtf8(); }

private:
    QString m_text;
};

// Comes without braces so that callers can append further labels after a comma, as the histogram
// does with le.
QString moduleLabel(const BusPoller& poller, int i)
{
    return QStringLiteral("module=\"%1\"").arg(poller.entry(i).id());
}

} // namespace

ProcessFigures processFigures()
{
    // Whatever cannot be read stays 0; there is no error to handle.
    ProcessFigures f;
    const long tick = sysconf(_SC_CLK_TCK);
    const long page = sysconf(_SC_PAGESIZE);
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command name, which may hold spaces and parentheses itself.
        const QByteArray line = stat.readAll();
        // The last ")" ends the command name, and 2 skips it and the space behind it. The list
        // then starts at field 3 of the line, so field N is at index N - 3: utime, field 14, is at
        // 11.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime, stime are fields 14 and 15 of the line, starttime 22, rss 24 (from 1).
        if (fields.size() > 21 && tick > 0) {
            // Times are in clock ticks: with 100 ticks a second, 200 of utime and 50 of stime make
            // 2.5 seconds. Resident memory is counted in pages, hence the page size below.
            f.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(tick);
            f.residentBytes = double(fields.at(21).toLongLong()) * double(page);
            QFile procStat(QStringLiteral("/proc/stat"));
            if (procStat.open(QIODevice::ReadOnly)) {
                // The process's start is given in ticks since boot, and btime is the boot in
                // seconds since the epoch. A btime of 1000000 and a start of 5000 ticks at 100 a
                // second give 1000050.
                for (const QByteArray& l : procStat.readAll().split('\n')) {
                    if (l.startsWith("btime "))
                        f.startTimeSeconds =
                            double(l.mid(6).trimmed().toLongLong()) + double(fields.at(19).toLongLong()) / double(tick);
                }
            }
        }
    }
    // Each entry is a link named after a descriptor. Sockets and pipes link to names that are no
    // files on disk, and QDir::System is what makes those count.
    f.openFds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    return f;
}

QByteArray metricsText(const BusPoller& poller, const BridgeFigures& bridge, const ProcessFigures& process)
{
    Writer w;
    const int n = poller.moduleCount();
    // The value is a constant 1; the information is in the labels, which can be joined to other
    // series in a query.
    w.family("telvora_bridge_info", "gauge", "The bridge's version and bus, as labels.");
    w.sample(QStringLiteral("telvora_bridge_info"),
             QStringLiteral("version=\"%1\",bus=\"%2\"").arg(labelValue(QString::fromLatin1(kVersion)),
                                                             labelValue(bridge.bus)),
             1);

    // Writes one family with a sample for each module. The value function gets the module's index
    // in the poller, the same one moduleLabel() uses, so label and value belong together.
    const auto perModule = [&](const char* name, const char* type, const char* help,
                               const std::function<double(int)>& value) {
        w.family(name, type, help);
        for (int i = 0; i < n; ++i)
            w.sample(QString::fromLatin1(name), moduleLabel(poller, i), value(i));
    };
    perModule("telvora_module_online", "gauge", "1 while the module answers its polls, else 0.",
              [&](int i) { return poller.state(i).online ? 1 : 0; });
    perModule("telvora_module_polls_total", "counter", "Reads of the module's state asked (polls and open attempts).",
              [&](int i) { return double(poller.stats(i).polls); });
    perModule("telvora_module_missed_polls_total", "counter",
              "Reads of the module's state left unanswered or answered with nonsense.",
              [&](int i) { return double(poller.stats(i).missedPolls); });

    w.family("telvora_module_reply_seconds", "histogram", "Time from a poll's command to its whole reply.");
    for (int i = 0; i < n; ++i) {
        const ModuleStats& s = poller.stats(i);
        const QString label = moduleLabel(poller, i);
        // The poller counts a reply in one bucket, but the format wants each bucket to include the
        // faster ones. Counts of 2, 3 and 1 are written as 2, 5 and 6. The sum starts anew for
        // each module.
        quint64 cumulative = 0;
        for (size_t b = 0; b < ModuleStats::kReplyBuckets.size(); ++b) {
            cumulative += s.replies.at(b);
            w.sample(QStringLiteral("telvora_module_reply_seconds_bucket"),
                     label + QStringLiteral(",le=\"%1\"").arg(number(ModuleStats::kReplyBuckets.at(b))),
                     double(cumulative));
        }
        // The format requires the +Inf bucket to equal the count, so both are taken from
        // replyCount() and not from the running sum.
        w.sample(QStringLiteral("telvora_module_reply_seconds_bucket"), label + QStringLiteral(",le=\"+Inf\""),
                 double(s.replyCount()));
        w.sample(QStringLiteral("telvora_module_reply_seconds_sum"), label, s.replySecondsSum);
        w.sample(QStringLiteral("telvora_module_reply_seconds_count"), label, double(s.replyCount()));
    }

    // Every outcome and reason is shown from the start, so that rate() sees the first one.
    const auto byKey = [&](const QString& name, const QString& label, const QStringList& keys,
                           std::map<QString, quint64> ModuleStats::*counts) {
        // The member pointer picks which of a module's maps is read. Only the keys listed by the
        // caller are written: a new outcome or reason counted in the poller stays out of the text
        // until it is added to the list below.
        for (int i = 0; i < n; ++i) {
            const std::map<QString, quint64>& c = poller.stats(i).*counts;
            for (const QString& key : keys) {
                const auto it = c.find(key);
                w.sample(name, moduleLabel(poller, i) + QStringLiteral(",%1=\"%2\"").arg(label, key),
                         double(it == c.end() ? 0 : it->second));
            }
        }
    };
    w.family("telvora_module_commands_total", "counter",
             "Switch requests by outcome: confirmed, unanswered, refused (offline module or input line), "
             "replaced by a newer one before their turn, dropped (the module or port went away).");
    byKey(QStringLiteral("telvora_module_commands_total"), QStringLiteral("outcome"),
          {QStringLiteral("confirmed"), QStringLiteral("unanswered"), QStringLiteral("refused"),
           QStringLiteral("replaced"), QStringLiteral("dropped")},
          &ModuleStats::commands);
    w.family("telvora_module_dropped_frames_total", "counter",
             "Frames from the module thrown away: unexpected (stray, stale or late), malformed (levels that "
             "mean nothing).");
    byKey(QStringLiteral("telvora_module_dropped_frames_total"), QStringLiteral("reason"),
          {QStringLiteral("unexpected"), QStringLiteral("malformed")}, &ModuleStats::droppedFrames);
    w.family("telvora_bus_stranger_frames_total", "counter",
             "Frames thrown away that name no module of this bus.");
    w.sample(QStringLiteral("telvora_bus_stranger_frames_total"), QString(), double(poller.strangerFrames()));
    w.family("telvora_bus_port_up", "gauge", "1 while the bus's port is open, else 0.");
    w.sample(QStringLiteral("telvora_bus_port_up"), QString(), poller.portDown() ? 0 : 1);

    // Without a broker the families are left out, not written as 0, so a 0 here means a configured
    // broker whose session is down.
    if (bridge.hasBroker) {
        w.family("telvora_mqtt_connected", "gauge", "1 while the broker session is up, else 0.");
        w.sample(QStringLiteral("telvora_mqtt_connected"), QString(), bridge.brokerConnected ? 1 : 0);
        w.family("telvora_mqtt_reconnects_total", "counter", "Broker sessions after the first.");
        w.sample(QStringLiteral("telvora_mqtt_reconnects_total"), QString(), double(bridge.brokerReconnects));
    }
    if (bridge.modbus) {
        w.family("telvora_modbus_requests_total", "counter",
                 "Modbus TCP requests answered, by function code and exception code (none: a normal reply).");
        // Unlike the outcomes above, a pair shows up only once it has been counted. The key {4,
        // -1} becomes function="4",exception="none", and {1, 2} becomes
        // function="1",exception="2".
        for (const auto& [key, count] : *bridge.modbus)
            w.sample(QStringLiteral("telvora_modbus_requests_total"),
                     QStringLiteral("function=\"%1\",exception=\"%2\"")
                         .arg(key.first)
                         .arg(key.second < 0 ? QStringLiteral("none") : QString::number(key.second)),
                     double(count));
    }
    w.family("telvora_web_clients", "gauge", "Connections to the web face, page viewers included.");
    w.sample(QStringLiteral("telvora_web_clients"), QString(), bridge.webClients);
    w.family("telvora_web_malformed_requests_total", "counter", "Malformed HTTP requests; each closed its connection.");
    w.sample(QStringLiteral("telvora_web_malformed_requests_total"), QString(), double(bridge.webMalformed));
    w.family("telvora_web_refused_connections_total", "counter", "Connections turned away at http.maxClients.");
    w.sample(QStringLiteral("telvora_web_refused_connections_total"), QString(), double(bridge.webRefused));
    w.family("telvora_web_dropped_viewers_total", "counter", "Page viewers dropped for not reading their updates.");
    w.sample(QStringLiteral("telvora_web_dropped_viewers_total"), QString(), double(bridge.webDropped));

    // These four go without the telvora_ prefix: they are the names Prometheus' client libraries
    // use, so general process dashboards and alerts find them.
    w.family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    w.sample(QStringLiteral("process_resident_memory_bytes"), QString(), process.residentBytes);
    w.family("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
    w.sample(QStringLiteral("process_cpu_seconds_total"), QString(), process.cpuSeconds);
    w.family("process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.");
    w.sample(QStringLiteral("process_start_time_seconds"), QString(), process.startTimeSeconds);
    w.family("process_open_fds", "gauge", "Number of open file descriptors.");
    w.sample(QStringLiteral("process_open_fds"), QString(), process.openFds);
    return w.text();
}

} // namespace telvora::bridge
