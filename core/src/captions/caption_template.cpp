/*
 * Supplies two fixed lists of text pairs: caption tokens with their descriptions, and named
 * ready-made templates. Each is built on its first call and then shared by reference, which is
 * thread-safe for function-local statics.
 */
#include "lumograph/captions/caption_template.h"

namespace lumograph::CaptionTemplate {

// The names must match the keys made by Captions::tokens(), as render() leaves unknown tokens in
// the caption as typed.
const TextPairs& tokens() {
    static const TextPairs list{
        {"{date}", "Date taken"},
        {"{time}", "Time taken"},
        {"{location}", "Address if looked up, else GPS coordinates"},
        {"{coordinates}", "GPS coordinates"},
        {"{address}", "Street address (when looked up)"},
        {"{section}", "Section name"},
        {"{number}", "Photo number"},
        {"{file}", "Original file name"},
        {"{camera}", "Camera or phone model"},
    };
    return list;
}

const TextPairs& presets() {
    static const TextPairs list{
        {"Date, time and place", std::string(defaultTemplate)},
        {"Date and time", "{date} {time}"},
        {"Date only", "{date}"},
        {"Section, date and place", "{section} \u00B7 {date} \u00B7 {location}"},
        {"Place only", "{location}"},
        {"File name and date", "{file} \u00B7 {date}"},
    };
    return list;
}

}  // namespace lumograph::CaptionTemplate
