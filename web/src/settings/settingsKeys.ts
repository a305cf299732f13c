// Keys and the window event of the settings page that other areas use too: the sidebar opens
// the page on a tab, and the app root reads the start-up cache clean-up switch.
export const SETTINGS_TAB_KEY = "music.settings.activeTab";
export const SETTINGS_TAB_EVENT = "music-settings-tab";
export const AUTO_CLEAN_CACHE_KEY = "music.settings.autoCleanCache";
