#pragma once
// While an engine worker (the texture cache's loader, BackgroundWork) has work, it can run on a core of its
// own and the threads that draw frames on the others. Without that the scheduler may queue the worker on a
// drawing thread's core (it wakes it there), and a drawing thread woken later behind the worker there,
// which then keeps the core for its time slice while other cores stand idle: a frame of 3-8 ms. Every
// thread keeps its ordinary priority, so on a busy machine the worker still gets its share and a frame
// waiting for its work still gets it. Off by default; a host that draws frames in real time turns it on.
// It stays inside the cores the worker may use when it starts its work (the process's, under taskset too)
// and needs three of them, so the frame threads keep two at least; with fewer it does nothing. Each thread
// gets back exactly the cores it had (a thread that a moved one started meanwhile, the cores that one had);
// a frame thread kept to the worker's core alone is left as it is.
// Nothing is asked of the system while no worker starts or ends its work.
namespace eng {

void setWorkersOnCoreOfTheirOwn(bool on);

// Marks the calling thread, while the object lives, as one that draws frames (a host's main thread, a
// renderer's drawing threads).
class FrameThread {
 public:
  FrameThread();
  ~FrameThread();
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;

 private:
  long id_;
};

// Called by a worker thread: true before a job when it had none, false once it has none left.
void workerHasWork(bool busy);

}  // namespace eng
