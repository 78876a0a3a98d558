// The fixed message of each outcome of an export: the first line that both the command line and
// the wizard show, whatever they say below it.
#pragma once

#include "export/export.h"
#include "res/messages.h"

namespace msg {

constexpr const char* ForOutcome(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::Written:
            return kWritten;
        case ExportOutcome::TemplateUnreadable:
            return kTemplateUnreadable;
        case ExportOutcome::DestinationNotOpened:
            return kDestinationNotOpened;
        case ExportOutcome::WriteFailed:
            return kWriteFailed;
        case ExportOutcome::TooLarge:
            return kTooLarge;
    }
    return kWriteFailed;
}

}  // namespace msg
