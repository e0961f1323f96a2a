// The record the recording host's default car gives, for the tests that write one through the
// plug-in and those that write one through export/ alone.
#pragma once

#include <string>

namespace ExportTests {

// The record of the recording host's default car after its "Time" column, from the first comma on.
inline const std::string DefaultCarRecord =
    ",Sedan,7,test car,1.00,2.00,3.00,0.5,0,0,1.00,0.00,0.00,1500,3,10.00,0.00,0.00,36,10,0.00,0.00,0.00,0.00,"
    "0.00,0.00,0.00,0.00,0.00,100,0,0,0,0.25,0,,Manual,120,1400,2.7,,N/A,N/A,N/A,False,Main,50,5,2,7,1.5,0,0,0,1,"
    "1.00,0.00,0.00,0";

}  // namespace ExportTests
