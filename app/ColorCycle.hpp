#pragma once

#include <string>

namespace app {

// The colours that `--colors cycle` gives new data sets, one after another: the colour
// names of the string table in their order, the order in which Attributes offers them
// when it fills its list ("RED", "MAGENTA", "LT. BLUE", ... "BLUE", then "RED" again).
// A cycle that is off gives no colour, and the data set keeps what Open gives it.
class ColorCycle {
public:
    explicit ColorCycle(bool on = false) : On(on) {}

    bool IsOn() const { return On; }
    // The colour for the next data set that has points, and a step on; "" when off.
    std::string Next();
    // Starts again at "RED", as after New.
    void Restart() { Step = 0; }

private:
    bool On;
    unsigned Step = 0;  // 0..9: the colour name that Next gives, from the first
};

}  // namespace app
