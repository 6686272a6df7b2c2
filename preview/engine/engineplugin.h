// The plugin object that the browser control finds in plumora_preview_engine.
#pragma once

#include "preview/engine/browserengine.h"

#include <QObject>

namespace previewengine {

class EnginePlugin : public QObject, public BrowserEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PlumoraBrowserEngine_iid)
    Q_INTERFACES(BrowserEngine)

public:
    EnginePlugin();
    void composeInSoftware() override;
    BrowserView *createView(QWidget *parent) override;
};

} // namespace previewengine
