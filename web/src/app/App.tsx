import { useDeskBehaviours } from './shell/useDeskBehaviours';
import { Header } from './shell/Header';
import { ResultColumn } from './shell/ResultColumn';
import { SettingsColumn } from './shell/SettingsColumn';
import { NarrowTabBar } from './shell/TabBars';

/**
 * The root view. Wide screens (1024 px on) fill the window: header on top, the settings and the
 * result column side by side, each scrolling on its own. Narrow screens scroll the page, with
 * header and tab bar sticky.
 */
export function App() {
  useDeskBehaviours();
  return (
    <div className="flex min-h-dvh flex-col lg:h-dvh">
      {/* Wide screens scroll the columns, never the page: nothing passes under the header there, and
          its blur would only cost the compositor a backdrop pass on every frame of the page. */}
      <div className="sticky top-0 z-20 bg-bg/95 backdrop-blur-sm lg:backdrop-filter-none">
        <Header />
        <NarrowTabBar />
      </div>
      <main className="mx-auto flex w-full max-w-[1440px] flex-1 flex-col gap-4 p-4 sm:p-6 lg:min-h-0 lg:flex-row">
        <SettingsColumn />
        <ResultColumn />
      </main>
    </div>
  );
}
