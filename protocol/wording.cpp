/*
 * Gives a marked text either through the installed translations or as its UTF-8 source.
 */
#include "protocol/wording.h"

#include <QCoreApplication>

namespace telvora {

QString spoken(Speech speech, const char* context, const char* text)
{
    return speech == Speech::Reader ? QCoreApplication::translate(context, text) : QString::fromUtf8(text);
}

} // namespace telvora
