# Two commands for everyone: `make run` and `make test`. Each installs what is missing, builds what is stale, then runs.
BUILD   := build
JOBS    ?= 2
SHARED  ?= ../shared

.PHONY: all setup native web launcher run test test-native test-web bench windows datasets clean

all: native web launcher

setup:
	@scripts/bootstrap.sh

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

native: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target lodrin-cli lodrin-tests $(if $(wildcard bench/*.cpp),lodrin-bench)

# The browser application (WebAssembly engine + Vite build into web/dist).
web: native
	@if [ -f web/package.json ]; then cd web && npm run build; fi

# The desktop launcher embeds web/dist, so it is built after the web app.
launcher: web
	@if [ -f launcher/CMakeLists.txt ]; then cmake --build $(BUILD) -j$(JOBS) --target lodrin launcher-tests; fi

run: all
	$(BUILD)/lodrin

test: all test-native test-web

test-native: native
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-web: web launcher
	@if [ -f web/package.json ]; then cd web && npm test; fi

bench: native
	$(BUILD)/lodrin-bench --benchmark_min_time=0.2

windows: web
	@if [ -f launcher/windows.mk ]; then $(MAKE) -f launcher/windows.mk; fi

# Rebuild datasets/ from the raw market files (needs the shared folder beside this checkout).
datasets: native
	$(BUILD)/lodrin-cli dataset build --market $(SHARED)/market-data --vault $(SHARED)/vault --out datasets

clean:
	rm -rf $(BUILD) dist web/dist
