#include "ui/sharedcontext.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's hook for the shared context, as Qt's own modules declare it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace kestrune {
namespace {

QOpenGLContext* deferred = nullptr;
bool made = false; // made, or tried and refused by the platform

void dropDeferred()
{
    if (QOpenGLContext::globalShareContext() == deferred)
        qt_gl_set_global_share_context(nullptr);
    delete deferred;
    deferred = nullptr;
}

} // namespace

void deferSharedContext()
{
    if (QCoreApplication::instance() || QOpenGLContext::globalShareContext())
        return;
    // Qt makes no context of its own when one is in place; the web engine then takes this one.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    deferred = new QOpenGLContext;
    qt_gl_set_global_share_context(deferred);
    // Let go of it while the platform it was made on still stands.
    qAddPostRoutine(dropDeferred);
}

void makeSharedContext()
{
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (made || !context || context != deferred)
        return;
    made = true;
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
}

} // namespace kestrune
