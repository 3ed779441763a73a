#include "StartupFacts.h"

#include "Cp1250.h"

namespace zelvona {

MachineFacts MachineFactsFrom(const OsVersion& version, std::string_view servicePackField,
                              bool firebirdPresent) {
    MachineFacts facts;
    facts.Version = version;
    facts.OsLabel = Cp1250ToUtf8(OsLabel(version, servicePackField));
    facts.FirebirdPresent = firebirdPresent;
    return facts;
}

} // namespace zelvona
