#pragma once

#include <array>
#include <string_view>

namespace pidterm {

/// The nine regulator parameters. The control panel's edit fields are their only store.
enum class ParamField { T, PG, IG, DG, PL, IL, DL, RR, PWM };

/// The order in which GET_ALL_PARAMS answers the nine values (its tenth token is T_FracBits).
inline constexpr std::array<ParamField, 9> kReadOrder = {
    ParamField::T,  ParamField::PG, ParamField::IG, ParamField::DG,  ParamField::PL,
    ParamField::IL, ParamField::DL, ParamField::RR, ParamField::PWM,
};

/// One save command: the keyword that carries a field's value to the regulator.
struct SaveCommand {
    ParamField field;
    std::string_view keyword;
};

/// The order in which a save writes the values; the regulation range goes second here although
/// it is read eighth.
inline constexpr std::array<SaveCommand, 9> kSaveOrder = {{
    {ParamField::T, "SET_T"},
    {ParamField::RR, "RR"},
    {ParamField::PG, "PG"},
    {ParamField::IG, "IG"},
    {ParamField::DG, "DG"},
    {ParamField::PL, "PL"},
    {ParamField::IL, "IL"},
    {ParamField::DL, "DL"},
    {ParamField::PWM, "PWM_RES"},
}};

}  // namespace pidterm
