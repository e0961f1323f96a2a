// The log file's number texts rendered a slow, independent way, to check the plug-in's fast ones
// against: the C library's correctly rounded digits, laid out by string handling. They read the C
// library's decimal point, so they hold for the "C" numeric locale only.
#pragma once

#include <string>

namespace TestHost {

// 15 significant digits from "%.14e", without trailing zeros: plain from 1e-5 to below 1e15,
// otherwise "d.dddE<exponent>"; "NAN", "INF", "-INF" and "0" as they are.
std::string ReferenceGeneral(double v);

// "%.2f" of the value widened to double; "NAN", "INF" and "-INF" as they are.
std::string ReferenceTwoDecimal(float v);

}  // namespace TestHost
