#include "commands/keys/ListKeys.h"

#include <string>
#include <vector>

#include "commands/KeyChoice.h"
#include "commands/WriteAll.h"
#include "commands/keys/KeyListFormats.h"
#include "commands/keys/KeyRecord.h"
#include "fido/FidoProvider.h"
#include "fido/KeySurvey.h"
#include "platform/Platform.h"

int listKeys(ListFormat format, std::ostream& out, std::ostream& err) {
    std::vector<KeyRecord> records;
    bool complete = true;
    {
        const FidoProvider libraries;
        const std::optional<Fido::Survey> survey = lookForKeys(err);
        if (!survey) return 1;
        complete = !reportFullDeviceList(*survey, err);
        for (const Fido::SurveyedKey& key : survey->keys) records.push_back(keyRecord(key));
        for (const Fido::UnopenedKey& key : survey->unopened) records.push_back(keyRecord(key));
    }
    const int written = writeAll(keyList(records, format, platform::outputColumns()), out, err);
    if (written != 0) return written;
    return everyKeyRead(records) && complete ? 0 : 1;
}
