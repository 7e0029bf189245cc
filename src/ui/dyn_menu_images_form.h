// TDynMenuImagesForm: the never-shown holder of the menu pictures, created at start-up. Each
// picture carries its command number as tag: SetupImage 8, CloseImage 9 (hidden), PrintImage 7,
// DatabaseImage 170, SaveFileImage 116.
#pragma once

#include <QWidget>

namespace dumpvakt {

class ImageButton;

class TDynMenuImagesForm : public QWidget {
    Q_OBJECT
public:
    explicit TDynMenuImagesForm(QWidget* parent = nullptr);

    ImageButton* SetupImage = nullptr;
    ImageButton* CloseImage = nullptr;
    ImageButton* PrintImage = nullptr;
    ImageButton* DatabaseImage = nullptr;
    ImageButton* SaveFileImage = nullptr;
};

}  // namespace dumpvakt
