/*
 * Puts speech decoding on a thread of its own behind an object the caller can use directly.
 * Requests go to the worker as queued calls and results return as queued signals, so both sides
 * exchange copies through event queues and need no lock.
 */
#include "voice/recognizer.h"

#include "voice/recognizer_worker.h"

namespace qv {

SpeechRecognizer::SpeechRecognizer(QObject* parent) : QObject(parent) {
    // Queued calls and signals store copies of their arguments, which needs these types registered
    // before the first one is sent.
    qRegisterMetaType<qv::RecognizedWord>();
    qRegisterMetaType<QVector<qv::RecognizedWord>>();
    qRegisterMetaType<qv::RecognizerModel>();
    qRegisterMetaType<qv::RecognizerStats>();
    // Created without a parent, because an object that has one cannot be moved to another thread.
    worker_ = new RecognizerWorker;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &RecognizerWorker::hypothesis, this, &SpeechRecognizer::hypothesis,
            Qt::QueuedConnection);
    connect(worker_, &RecognizerWorker::model_loaded, this, &SpeechRecognizer::model_loaded,
            Qt::QueuedConnection);
    connect(worker_, &RecognizerWorker::failed, this, &SpeechRecognizer::failed,
            Qt::QueuedConnection);
    connect(worker_, &RecognizerWorker::progressed, this, &SpeechRecognizer::progressed,
            Qt::QueuedConnection);
    connect(worker_, &RecognizerWorker::flushed, this, &SpeechRecognizer::flushed,
            Qt::QueuedConnection);
    thread_.setObjectName(QStringLiteral("recogniser"));
    thread_.start();
}

SpeechRecognizer::~SpeechRecognizer() {
    thread_.quit();
    // The worker finishes the chunk it is decoding (a few milliseconds).
    thread_.wait();
}

void SpeechRecognizer::load_model(const RecognizerModel& model) {
    // The slot is looked up by name at run time, so renaming it still compiles but breaks the
    // call.
    QMetaObject::invokeMethod(worker_, "load_model", Qt::QueuedConnection,
                              Q_ARG(qv::RecognizerModel, model));
}

void SpeechRecognizer::process(const QByteArray& pcm) {
    QMetaObject::invokeMethod(worker_, "process", Qt::QueuedConnection, Q_ARG(QByteArray, pcm));
}

void SpeechRecognizer::flush() {
    QMetaObject::invokeMethod(worker_, "flush", Qt::QueuedConnection);
}

} // namespace qv
