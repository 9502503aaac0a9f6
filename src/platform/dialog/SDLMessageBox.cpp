#include "platform/dialog/SDLMessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <initializer_list>
#include <mutex>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace SDLMessageBox {

namespace {

// Shared with the box's process, which SDL forks and waits for: its id,
// so a dismissal can end it, and whether boxes are dismissed, which the
// process reads once it has said who it is.
struct SharedState {
	std::atomic<pid_t> boxProcess;
	std::atomic<int> dismissed;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
	"read and written by signal handlers");

SharedState* volatile sShared = nullptr;
std::atomic<int> sDismissed{0};
// the thread showing a box, and the game's process, as the box's process finds them
volatile sig_atomic_t sShowing = 0;
pthread_t sShowingThread;
pid_t sGame = 0;

// In a process forked while a box shows: only async-signal-safe calls.
void InForkedProcess() {
	SharedState* shared = sShared;
	if (!sShowing || !shared || !pthread_equal(pthread_self(), sShowingThread)) return;
	// the box goes with the game, however the game ends
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != sGame) _exit(1);
	// a terminal's signals are the game's, which then dismisses the box
	struct sigaction ignore = {};
	ignore.sa_handler = SIG_IGN;
	sigemptyset(&ignore.sa_mask);
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &ignore, nullptr);
	shared->boxProcess.store(getpid());
	if (shared->dismissed.load()) _exit(1);
}

bool Prepare() {
	static const bool ready = [] {
		void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		if (page == MAP_FAILED) return false;
		SharedState* shared = new (page) SharedState();
		shared->boxProcess.store(0);
		shared->dismissed.store(sDismissed.load());
		sShared = shared;
		return pthread_atfork(nullptr, nullptr, &InForkedProcess) == 0;
	}();
	return ready;
}

struct CloseRequest {
	Window window;
	Atom protocols;
	Atom deleteWindow;
	bool destroyed;
};

Bool IsCloseRequest(Display*, XEvent* event, XPointer argument) {
	CloseRequest* request = reinterpret_cast<CloseRequest*>(argument);
	// the window's end stays queued: SDL hears it too once the box is gone
	if (event->type == DestroyNotify && event->xdestroywindow.window == request->window) request->destroyed = true;
	return event->type == ClientMessage && event->xclient.window == request->window &&
		event->xclient.message_type == request->protocols && event->xclient.format == 32 &&
		static_cast<Atom>(event->xclient.data.l[0]) == request->deleteWindow;
}

// whether the server closed the connection on the socket, without reading
// from it: events it sent before it went may still wait there
bool ConnectionClosed(int socket) {
	pollfd watched = {};
	watched.fd = socket;
	watched.events = POLLRDHUP;
	return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// A dismissal asked for (DismissAll) is for the box up now or, with none up,
// the next one: taken, later boxes show again.
bool TakeDismissal() {
	if (!sDismissed.exchange(0)) return false;
	if (SharedState* shared = sShared) shared->dismissed.store(0);
	return true;
}

// While the box holds the loop SDL reads no event: the parent window's close
// request, its end by another client or its display's connection closed is
// looked for here (X11 only), and takes the box down.
class CloseWatch {
public:
	explicit CloseWatch(SDL_Window* parent) {
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (!parent || !SDL_GetWindowWMInfo(parent, &info) || info.subsystem != SDL_SYSWM_X11) return;
		Display* display = info.info.x11.display;
		mSocket = ConnectionNumber(display);
		CloseRequest request;
		request.window = info.info.x11.window;
		request.protocols = XInternAtom(display, "WM_PROTOCOLS", False);
		request.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
		request.destroyed = false;
		// Xlib serialises calls on one display from several threads (since 1.8)
		mThread = std::thread([this, display, request] { Run(display, request); });
	}
	~CloseWatch() {
		{
			std::lock_guard<std::mutex> lock(mMutex);
			mStop = true;
		}
		mWake.notify_all();
		if (mThread.joinable()) mThread.join();
	}
	CloseWatch(const CloseWatch&) = delete;
	CloseWatch& operator=(const CloseWatch&) = delete;

	bool Closed() const { return mClosed; }
	// The display gone (its server ended) also ends the box's process,
	// which may answer before the watch has seen it.
	bool DisplayGone() const { return mSocket >= 0 && ConnectionClosed(mSocket); }

private:
	void Run(Display* display, CloseRequest request) {
		std::unique_lock<std::mutex> lock(mMutex);
		while (!mWake.wait_for(lock, std::chrono::milliseconds(20), [this] { return mStop; })) {
			// Xlib must not find its connection broken on this thread: the
			// display stays locked for every other thread after that
			if (ConnectionClosed(ConnectionNumber(display))) {
				mClosed = true;
				DismissAll();
				return;
			}
			XEvent event;
			const bool closed = XCheckIfEvent(display, &event, &IsCloseRequest, reinterpret_cast<XPointer>(&request));
			if (closed || request.destroyed) {
				mClosed = true;
				DismissAll();
				return;
			}
		}
	}

	std::mutex mMutex;
	std::condition_variable mWake;
	bool mStop = false;
	std::atomic<bool> mClosed{false};
	int mSocket = -1;
	std::thread mThread;
};

} // namespace

int Show(SDL_Window* parent, const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons, int escapeButton) {
	if (!Prepare()) return FAILED;
	if (TakeDismissal()) return DISMISSED;
	std::vector<SDL_MessageBoxButtonData> data(buttons.size());
	for (size_t i = 0; i < buttons.size(); ++i) {
		data[i].flags = static_cast<int>(i) == escapeButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
		data[i].buttonid = static_cast<int>(i);
		data[i].text = buttons[i].c_str();
	}
	SDL_MessageBoxData box;
	SDL_zero(box);
	box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
	box.window = parent;
	box.title = title.c_str();
	box.message = message.c_str();
	box.numbuttons = static_cast<int>(data.size());
	box.buttons = data.data();
	int chosen = CLOSED;
	int status = 0;
	bool closed = false;
	{
		CloseWatch watch(parent);
		sShowingThread = pthread_self();
		sGame = getpid();
		sShowing = 1;
		status = SDL_ShowMessageBox(&box, &chosen);
		sShowing = 0;
		sShared->boxProcess.store(0);
		closed = watch.Closed() || (status != 0 && watch.DisplayGone());
	}
	if (closed) {
		SDL_Event quit;
		SDL_zero(quit);
		quit.type = SDL_QUIT;
		SDL_PushEvent(&quit);
	}
	if (TakeDismissal() || closed) return DISMISSED;
	if (status != 0) return FAILED;
	return chosen >= 0 && chosen < static_cast<int>(buttons.size()) ? chosen : CLOSED;
}

void DismissAll() {
	sDismissed.store(1);
	SharedState* shared = sShared;
	if (!shared) return;
	shared->dismissed.store(1);
	const pid_t box = shared->boxProcess.load();
	if (box > 0) kill(box, SIGKILL);
}

} // namespace SDLMessageBox
