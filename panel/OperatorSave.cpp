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
    if (wasSampling) sampling.Start();
    return !panel.Keeper().IsLost();
}

}  // namespace pidterm
