#include "OperatorSave.h"

namespace pidterm {

bool SaveAsOperator(ControlPanel& panel, SamplingController& sampling, const PutField& putField,
                    const SavedTexts& texts) {
    if (panel.Keeper().IsLost()) return false;
    const bool wasSampling = sampling.Sampling();
    sampling.Stop();
    for (ParamField field : kReadOrder)
        putField(field, texts[static_cast<std::size_t>(field)]);
    panel.Save();
    // A kept link the save lost: nothing is started while it is down; sampling goes on when it
    // is back, as it ran before the save.
    const bool lost = panel.Keeper().IsLost();
    if (wasSampling) {
        if (lost)
            sampling.StartWhenLinkBack();
        else
            sampling.Start();
    }
    return !lost;
}

}  // namespace pidterm
