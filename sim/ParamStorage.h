#pragma once

#include "RegulatorParams.h"

namespace pidterm {

/// Where the regulator keeps its values across a restart (its flash).
class ParamStorage {
public:
    virtual ~ParamStorage() = default;
    /// Stores the whole set; false when it could not be stored (the old set is then still there).
    virtual bool Save(const RegulatorParams& params) = 0;
};

}  // namespace pidterm
