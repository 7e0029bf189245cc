/*
 * Builds a black 270 by 60 strip holding five 40 px pictures in a row, each drawn in white by
 * DrawFrameImage and carrying its command number as its tag.
 */
#include "ui/dyn_menu_images_form.h"

#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"

namespace dumpvakt {

namespace {

ImageButton* MakeImage(QWidget* parent, const char* name, FrameImage image, int tag, int column) {
    auto* button = new ImageButton(parent);
    button->setObjectName(QLatin1String(name));
    // Column n sits at x = 10 + 50 n, e.g. column 4 runs from 210 to 250.
    button->setGeometry(10 + column * 50, 10, 40, 40);
    button->setPixmap(DrawFrameImage(image, QSize(40, 40), Qt::white));
    button->SetTag(tag);
    return button;
}

}  // namespace

TDynMenuImagesForm::TDynMenuImagesForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DynMenuImagesForm"));
    FillBackground(this, Qt::black);
    resize(270, 60);
    SetupImage = MakeImage(this, "SetupImage", FrameImage::Setup, 8, 0);
    CloseImage = MakeImage(this, "CloseImage", FrameImage::Close, 9, 1);
    // CloseImage keeps its column while hidden, so PrintImage still sits at x 110.
    CloseImage->hide();
    PrintImage = MakeImage(this, "PrintImage", FrameImage::Print, 7, 2);
    DatabaseImage = MakeImage(this, "DatabaseImage", FrameImage::Database, 170, 3);
    SaveFileImage = MakeImage(this, "SaveFileImage", FrameImage::SaveFile, 116, 4);
}

}  // namespace dumpvakt
