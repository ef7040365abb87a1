#pragma once

#include <string>

#include "ParamField.h"

namespace pidterm {

/// What the link needs of the operator windows.
class OperatorSide {
public:
    virtual ~OperatorSide() = default;

    /// Shows a modal message with one OK button and no icon; returns once it is acknowledged.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;

    /// Stops the sampling timer; does nothing when sampling is off or there is nothing to stop.
    virtual void StopSampling() = 0;

    /// The field's current text, byte for byte as the link sends it.
    virtual std::string GetField(ParamField field) = 0;

    /// Replaces the field's text with `text` (0 to 10 bytes as the regulator sent them).
    virtual void SetField(ParamField field, const std::string& text) = 0;

    /// The regulator answered OK! to the save command of `field`: it holds the new value from
    /// now on (the set point, SET_T, is the first of a save's nine).
    virtual void Acknowledged(ParamField field) { (void)field; }

    /// A save command carrying `value` for `keyword` was answered with `answer` instead of OK!.
    /// Called just before the link is declared lost.
    virtual void Refused(const std::string& keyword, const std::string& value,
                         const std::string& answer) {
        (void)keyword, (void)value, (void)answer;
    }

    /// The link is lost: called before sampling stops and the message is shown, after which the
    /// process ends without running anything else, so whatever must survive is settled here.
    virtual void LinkLost() {}
};

}  // namespace pidterm
