#pragma once

#include <QString>

// Texts of the response codes that devices answer with, per command. The prefix and
// the text describe the last lookup; they are used by the engine's worker thread only.
namespace NavuHart {

// Sets the prefix ("Команда N :", N the folded command number) and the text for the pair;
// true when the code is an error (the answer is then not decoded), false for 0 and for
// the codes that a command tolerates as warnings.
bool lookupResponseText(uchar responseCode, uint commandId);
// Prefix, one space, text.
QString responseMessage();
bool hasResponseText();
const QString &responsePrefix();
const QString &responseText();
// Empties the text (every accepted answer starts without one).
void clearResponseText();

} // namespace NavuHart
