/*
 * Keeps one table of English sentence patterns and uses it both ways. phrase() fills a pattern to
 * make the sentence a record keeps; shown() finds the pattern that a kept sentence fits, takes its
 * arguments out and fills the translated pattern with them. The expressions for the way back are
 * built from the table on first use and tried in table order. A kept sentence carries no number of
 * its pattern, so its English wording, with the formats of polls() and seconds(), is the only link
 * between the two directions.
 */
#include "checkout/phrases.h"

#include "i18n/language.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace telvora::checkout {

namespace {

// lupdate collects translations from literals in the source and cannot follow this constant, so
// the macros spell the context out. Both spellings must stay equal, or translate() finds nothing
// and gives the English text.
constexpr char kContext[] = "CheckoutRecord";

/// What stands for each placeholder, so that a kept sentence can be taken apart again:
/// p a point ("07 P-101 RUN"), l a level, n a count of polls, s seconds, d a direction,
/// v a verdict, t a time of day, x any text kept as it is, r a sentence of this list.
struct Pattern {
    Phrase phrase;
    // Both the wording that goes into the files and the key of its translation. After a change of
    // one word, sentences saved before no longer match, and shown() gives them back in English.
    const char* source;
    // Needs a letter for the highest number in `source`, since matchers() indexes it by number. A
    // placeholder that comes twice has one letter: "%1 -> %2 -> %1" has "ll".
    const char* kinds; ///< one letter per placeholder, %1 first
};

// shown() takes the first entry that matches, so a loose pattern must not stand before a narrower
// one. With VerdictNote in front, "fail: no lamp; wiring fault with 08" would be read as the
// verdict "fail" and one long note.
const Pattern kPatterns[] = {
    // First: the one sentence that holds another.
    {Phrase::WithWiringFault, QT_TRANSLATE_NOOP("CheckoutRecord", "%1; wiring fault with %2"), "rx"},
    {Phrase::StatusDiffers, QT_TRANSLATE_NOOP("CheckoutRecord", "The module reports status %1."), "x"},
    {Phrase::DirectionDiffers,
     QT_TRANSLATE_NOOP("CheckoutRecord", "%1: %2 in the site file, %3 on the module"), "pdd"},
    {Phrase::SwitchedTo, QT_TRANSLATE_NOOP("CheckoutRecord", "switched %1 to %2"), "pl"},
    {Phrase::ModuleReports, QT_TRANSLATE_NOOP("CheckoutRecord", "the module reports %1"), "l"},
    {Phrase::ReplyNotLevel, QT_TRANSLATE_NOOP("CheckoutRecord", "the reply %1 is not a level"), "x"},
    {Phrase::DidNotSwitch, QT_TRANSLATE_NOOP("CheckoutRecord", "the module did not switch %1"), "p"},
    //: nothing was done
    {Phrase::None, QT_TRANSLATE_NOOP("CheckoutRecord", "none"), ""},
    {Phrase::AnInputLine, QT_TRANSLATE_NOOP("CheckoutRecord", "an input line"), ""},
    {Phrase::AnOutputLine, QT_TRANSLATE_NOOP("CheckoutRecord", "an output line"), ""},
    {Phrase::ModuleHasInput,
     QT_TRANSLATE_NOOP("CheckoutRecord", "the module has it as an input; not switched"), ""},
    {Phrase::ModuleHasOutput,
     QT_TRANSLATE_NOOP("CheckoutRecord", "the module has it as an output; not switched"), ""},
    {Phrase::SwitchedAndBack, QT_TRANSLATE_NOOP("CheckoutRecord", "switched to %1 and back"), "l"},
    {Phrase::Follows, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 follows"), "p"},
    {Phrase::LoopbackIsOutput,
     QT_TRANSLATE_NOOP("CheckoutRecord", "its loopback %1 is an output on the module; not switched"), "p"},
    {Phrase::SwitchedWatched,
     QT_TRANSLATE_NOOP("CheckoutRecord", "switched to %1 and back; the operator watched the field device"),
     "l"},
    {Phrase::DeviceActs, QT_TRANSLATE_NOOP("CheckoutRecord", "the field device acts"), ""},
    {Phrase::GoesAndBack, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 goes from %2 to %3 within %4 and back"),
     "plln"},
    {Phrase::ReadInputs, QT_TRANSLATE_NOOP("CheckoutRecord", "read the inputs"), ""},
    {Phrase::PointAt, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 at %2"), "pl"},
    {Phrase::NotNormalBefore,
     QT_TRANSLATE_NOOP("CheckoutRecord", "%1 is at %2 before switching; its normal level is %3"), "pll"},
    {Phrase::LevelsBefore, QT_TRANSLATE_NOOP("CheckoutRecord", "levels before switching"), ""},
    {Phrase::AtAfter, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 at %2 after %3"), "pln"},
    {Phrase::StillAtAfter, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 still at %2 after %3"), "pln"},
    {Phrase::AskedOperator, QT_TRANSLATE_NOOP("CheckoutRecord", "asked the operator"), ""},
    {Phrase::Verdict, "%1", "v"},
    {Phrase::VerdictNote, "%1: %2", "vx"},
    {Phrase::OperatorSaid, QT_TRANSLATE_NOOP("CheckoutRecord", "the operator: %1"), "v"},
    {Phrase::AtAfterBack, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 at %2 %3 after switching back"), "pln"},
    {Phrase::DidNotFollow, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 did not follow within %2"), "pn"},
    {Phrase::FollowedNotBack,
     QT_TRANSLATE_NOOP("CheckoutRecord", "%1 followed in %2 but did not come back within %3"), "pnn"},
    {Phrase::FollowedAndBack, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 followed in %2 and came back in %3"),
     "pnn"},
    {Phrase::CheckedWithLoopback, QT_TRANSLATE_NOOP("CheckoutRecord", "checked with the loopback of %1"),
     "p"},
    {Phrase::FollowsPoint, QT_TRANSLATE_NOOP("CheckoutRecord", "follows %1"), "p"},
    {Phrase::LoopbackCheckOf, QT_TRANSLATE_NOOP("CheckoutRecord", "the loopback check of %1"), "p"},
    {Phrase::FollowedLoopback, QT_TRANSLATE_NOOP("CheckoutRecord", "followed %1 (its loopback check)"), "p"},
    {Phrase::OperatorActuated, QT_TRANSLATE_NOOP("CheckoutRecord", "the operator actuated the field device"),
     ""},
    {Phrase::EdgesExpected, "%1 -> %2 -> %1", "ll"},
    {Phrase::AtRest, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 at %2 at rest"), "pl"},
    {Phrase::NotNormalAtRest, QT_TRANSLATE_NOOP("CheckoutRecord", "at %1 at rest; its normal level is %2"),
     "ll"},
    {Phrase::OperatorNoChange, QT_TRANSLATE_NOOP("CheckoutRecord", "the operator: %1 after no change"), "v"},
    {Phrase::OperatorOneEdge, QT_TRANSLATE_NOOP("CheckoutRecord", "the operator: %1 after one edge"), "v"},
    {Phrase::NoChangeWithin, QT_TRANSLATE_NOOP("CheckoutRecord", "no change within %1"), "s"},
    {Phrase::NoWayBackWithin, QT_TRANSLATE_NOOP("CheckoutRecord", "no way back within %1"), "s"},
    {Phrase::ChangedTo, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 changed to %2"), "pl"},
    {Phrase::PulseSeen, QT_TRANSLATE_NOOP("CheckoutRecord", "%1 -> %2 at %3, back to %1 after %4"), "llts"},
    {Phrase::ChangedInstead, QT_TRANSLATE_NOOP("CheckoutRecord", "did not change; %1 changed instead"), "x"},
    {Phrase::WiringFault,
     QT_TRANSLATE_NOOP("CheckoutRecord", "%1 under test, %2 changed (%3 -> %4): crossed or shorted"), "ppll"},
};

// The verdicts and directions inside a sentence, as the record spells them.
const char* const kVerdictWords[] = {QT_TRANSLATE_NOOP("CheckoutRecord", "pass"),
                                     QT_TRANSLATE_NOOP("CheckoutRecord", "fail"),
                                     QT_TRANSLATE_NOOP("CheckoutRecord", "skip")};
const char* const kDirectionWords[] = {QT_TRANSLATE_NOOP("CheckoutRecord", "input"),
                                       QT_TRANSLATE_NOOP("CheckoutRecord", "output")};

// Searches by phrase instead of indexing, so the table need not follow the enum: WithWiringFault
// is last there and first here. A phrase added to the enum needs an entry, because running past
// the loop is undefined behaviour.
const Pattern& patternOf(Phrase phrase)
{
    for (const Pattern& p : kPatterns) {
        if (p.phrase == phrase)
            return p;
    }
    Q_UNREACHABLE();
}

/// `pattern` with args in place of %1..%9, in one pass: a tag that reads "%2" stays "%2".
QString fill(const QString& pattern, const QStringList& args)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const int n = pattern[i + 1].digitValue();
            // value() gives an empty string for a number beyond the list, so a missing argument
            // leaves a gap in the sentence.
            out += args.value(n - 1);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Gives the bare expression; matchers() puts a group around it, which the alternatives of 'd' and
// 'v' need to stay together. Narrow kinds keep similar sentences apart: "07 P-101 at 1 at rest"
// does not fit "%1 at %2", because "rest" is not a level.
QString kindPattern(char kind)
{
    switch (kind) {
    case 'p':
        // The line number alone or with a tag behind it, so "07" fits as well as "07 P-101 RUN".
        // The tag is taken lazily and ends at the first place where the rest of the sentence fits.
        return QStringLiteral("\\d\\d(?: .+?)?");
    case 'l':
        return QStringLiteral("[01]");
    case 'n':
        return QStringLiteral("\\d+ polls?");
    case 's':
        return QStringLiteral("\\d+\\.\\d+ s");
    case 'd':
        return QStringLiteral("input|output");
    case 'v':
        return QStringLiteral("pass|fail|skip");
    case 't':
        return QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} UTC");
    default:
        return QStringLiteral(".+?");
    }
}

struct Matcher {
    const Pattern* pattern;
    QRegularExpression expression;
};

// Compiles the table once, on the first call. Example: "%1 at %2" with kinds "pl" turns into a
// group a1 for the point, the text " at " and a group a2 for the level, anchored at both ends.
const std::vector<Matcher>& matchers()
{
    static const std::vector<Matcher> all = [] {
        std::vector<Matcher> list;
        for (const Pattern& p : kPatterns) {
            const QString source = QLatin1String(p.source);
            QString regex = QStringLiteral("^");
            QList<int> seen;
            qsizetype literal = 0;
            for (qsizetype i = 0; i < source.size(); ++i) {
                if (source[i] != QLatin1Char('%') || i + 1 >= source.size() || !source[i + 1].isDigit())
                    continue;
                regex += QRegularExpression::escape(source.mid(literal, i - literal));
                const int n = source[i + 1].digitValue();
                // A number seen before becomes a back-reference: "0 -> 1 -> 0" fits "%1 -> %2 ->
                // %1", but "0 -> 1 -> 1" does not. A second group of the same name would make the
                // expression invalid.
                if (seen.contains(n))
                    regex += QStringLiteral("\\k<a%1>").arg(n);
                else
                    regex += QStringLiteral("(?<a%1>%2)").arg(n).arg(kindPattern(p.kinds[n - 1]));
                seen << n;
                literal = i + 2;
                ++i;
            }
            // Adds the text behind the last placeholder, or the whole sentence when there is none.
            // The end anchor matters: without it a lazy group at the end would stop after one
            // character.
            regex += QRegularExpression::escape(source.mid(literal)) + QLatin1Char('$');
            list.push_back({&p, QRegularExpression(regex)});
        }
        return list;
    }();
    return all;
}

QString shownArgument(char kind, const QString& text)
{
    switch (kind) {
    case 'n': {
        // Cuts "12 polls" down to 12 and "1 poll" to 1, so that Qt can choose the plural form of
        // the language shown.
        const int count = text.left(text.indexOf(QLatin1String(" poll"))).toInt();
        return QCoreApplication::translate("CheckoutRecord", "%n poll(s)", nullptr, count);
    }
    case 'd':
        return QCoreApplication::translate(kContext,
                                           kDirectionWords[text == QLatin1String("output") ? 1 : 0]);
    case 'v': {
        const std::optional<Verdict> v = verdictOf(text);
        // The enumerator is the index here, so kVerdictWords must keep the order of kVerdicts in
        // record.cpp.
        return v ? QCoreApplication::translate(kContext, kVerdictWords[int(*v)]) : text;
    }
    case 'r':
        // The sentence before "; wiring fault with" is looked up on its own. The recursion ends,
        // since the captured part is shorter than the text it came from.
        return shown(text);
    default:
        return text;
    }
}

} // namespace

QString phrase(Phrase phrase, const QStringList& args)
{
    // Uses the English source without asking for a translation. The arguments are not checked
    // against the kinds: a level given as "on" still makes a sentence, but not one that shown()
    // can match with this pattern.
    return fill(QLatin1String(patternOf(phrase).source), args);
}

QString polls(int count)
{
    return count == 1 ? QStringLiteral("1 poll") : QStringLiteral("%1 polls").arg(count);
}

QString seconds(qint64 us)
{
    // 1250000 gives "1.25 s". QString::number() writes a decimal point whatever the locale, as
    // kind 's' expects.
    return QString::number(double(us) / 1e6, 'f', 2) + QStringLiteral(" s");
}

QString shown(const QString& recorded)
{
    if (i18n::currentLanguage() == QLatin1String("en"))
        return recorded;
    for (const Matcher& m : matchers()) {
        const QRegularExpressionMatch match = m.expression.match(recorded);
        if (!match.hasMatch())
            continue;
        const QString kinds = QLatin1String(m.pattern->kinds);
        QStringList args;
        for (int n = 1; n <= kinds.size(); ++n)
            args << shownArgument(m.pattern->kinds[n - 1], match.captured(QStringLiteral("a%1").arg(n)));
        // A translation may use the placeholders in another order; fill() goes by their numbers,
        // so each argument still lands in its place.
        return fill(QCoreApplication::translate(kContext, m.pattern->source), args);
    }
    return recorded;
}

QString verdictText(Verdict verdict)
{
    // With no default, a compiler can warn when an added verdict is not handled; Skip leaves the
    // switch for the last return.
    switch (verdict) {
    case Verdict::Pass:
        return QCoreApplication::translate("CheckoutRecord", "PASS", "verdict in a column of results");
    case Verdict::Fail:
        return QCoreApplication::translate("CheckoutRecord", "FAIL", "verdict in a column of results");
    case Verdict::Skip:
        break;
    }
    return QCoreApplication::translate("CheckoutRecord", "SKIP", "verdict in a column of results");
}

QString stateText(State state)
{
    switch (state) {
    case State::Running:
        return QCoreApplication::translate("CheckoutRecord", "running", "a checkout's state");
    case State::Paused:
        return QCoreApplication::translate("CheckoutRecord", "paused", "a checkout's state");
    case State::Aborted:
        return QCoreApplication::translate("CheckoutRecord", "aborted", "a checkout's state");
    case State::Finished:
        break;
    }
    return QCoreApplication::translate("CheckoutRecord", "finished", "a checkout's state");
}

} // namespace telvora::checkout
