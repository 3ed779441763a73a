/*
 * Fills in the agreement's fields in a single pass from left to right; a value put in is not
 * searched for fields again.
 */
#include "UsageAgreement.h"

#include "ProductInfo.h"

#include <utility>

namespace zelvona {

std::string ExpandUsageAgreement(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
        {"{KIADO}", kPublisherName},   {"{SZEKHELY}", kPublisherSeat},
        {"{ADOSZAM}", kPublisherTaxNumber}, {"{EMAIL}", kPublisherEmail},
        {"{WEBOLDAL}", kWebSite},
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '{') {
            for (const auto& [field, value] : kFields) {
                // Near the end substr gives a shorter piece, so a cut-off "{EMAI" matches nothing
                // and is copied as it stands.
                if (text.substr(i, field.size()) == field) {
                    out += value;
                    i += field.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

} // namespace zelvona
