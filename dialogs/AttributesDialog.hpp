#pragma once

#include "data/DataSet.hpp"
#include "platform/Dialog.hpp"

namespace dialogs {

// The "Attributes" dialog (template 300) on one data set's own attributes: offers the
// colour and line style names of the string table with the data set's names selected,
// shows its file path read-only, and stores the chosen names only at OK.
class AttributesDialog final : public platform::DialogHandler {
public:
    explicit AttributesDialog(data::DataSetAttributes& attributes) : Attributes(attributes) {}

    void SetupWindow(platform::HWND dialog) override;
    void Ok(platform::HWND dialog) override;

private:
    data::DataSetAttributes& Attributes;
};

}  // namespace dialogs
