// Who is signed in: the refresh token, user, plan level, expiry; sign-in, registration, sign-out.
// The access token itself is the service client's (api/client.ts): this store writes it there and
// every reader reads it there.
import { useSyncExternalStore } from "react";
import { create } from "zustand";
import { ACCESS_TOKEN_KEY, getAccessToken, onAccessTokenChange, setAccessToken } from "../api/client";
import { AuthApi } from "../api/endpoints";
import type { AuthResult, LoginType, PlanLevel } from "../api/records";
import { deleteSecret, isDesktopShell, readSecret, storeSecret } from "../native";
import { dropCloudSongs, tellSignedIn } from "./sessionEvents";
import { readItem, readNumber, removeItem, writeItem } from "../native/storage";
import { useSpaceStore } from "./spaceStore";

export const REFRESH_TOKEN_KEY = "music.refreshToken";
export const USER_ID_KEY = "music.userId";
export const PHONE_KEY = "music.phone";
export const PLAN_LEVEL_KEY = "music.planLevel";
export const EXPIRES_AT_KEY = "music.expiresAt";

const DEFAULT_TOKEN_LIFETIME_SECONDS = 86400;

/** A sign-in reply without a token signs nobody in. */
export const MISSING_TOKEN_TEXT = "登录失败：服务器未返回登录凭证";

export interface AuthState {
  refreshToken: string;
  userId: number;
  phone: string;
  planLevel: PlanLevel;
  expiresAt: number;
  isLoggedIn: boolean;
}

export interface AuthActions {
  restore(): Promise<void>;
  login(phone: string, password: string, captchaCode?: string, loginType?: LoginType): Promise<AuthResult>;
  register(phone: string, password: string, captchaCode: string, confirmPassword: string, nickname?: string): Promise<AuthResult>;
  applyAuth(result: AuthResult): void;
  setPlanLevel(level: PlanLevel): void;
  logout(): void;
}

export type AuthStore = AuthState & AuthActions;

export const initialAuthState: AuthState = {
  refreshToken: "",
  userId: 0,
  phone: "",
  planLevel: "FREE",
  expiresAt: 0,
  isLoggedIn: false,
};

async function readStoredToken(key: string): Promise<string> {
  if (!isDesktopShell()) return "";
  try {
    const value = await readSecret(key);
    return typeof value === "string" ? value : "";
  } catch {
    return "";
  }
}

function ignoreFailure(write: Promise<void>): void {
  write.catch(() => undefined);
}

function requireToken(result: AuthResult | null | undefined): AuthResult {
  if (!result || typeof result.accessToken !== "string" || result.accessToken === "") {
    throw new Error(MISSING_TOKEN_TEXT);
  }
  return result;
}

/**
 * The pages that need a login render, and ask for their data, as soon as `isLoggedIn` turns true:
 * the sign-in's space is made current first, in the same step, so that no list is requested (or
 * cached) under the space of an earlier sign-in and then requested again.
 */
function signInWithSpace(result: AuthResult, applyAuth: (result: AuthResult) => void): void {
  useSpaceStore.getState().applyAuthSpace(result);
  applyAuth(result);
}

export const useAuthStore = create<AuthStore>()((set, get) => ({
  ...initialAuthState,

  async restore() {
    const [accessToken, refreshToken] = await Promise.all([readStoredToken(ACCESS_TOKEN_KEY), readStoredToken(REFRESH_TOKEN_KEY)]);
    const previous = getAccessToken();
    // Taken into memory only: a restore must never write to (or delete from) the store.
    setAccessToken(accessToken, { persist: false });
    set({
      refreshToken,
      userId: readNumber(USER_ID_KEY),
      expiresAt: readNumber(EXPIRES_AT_KEY),
      phone: readItem(PHONE_KEY) ?? "",
      planLevel: readItem(PLAN_LEVEL_KEY) ?? "FREE",
      isLoggedIn: accessToken !== "",
    });
    if (accessToken !== "" && accessToken !== previous) tellSignedIn();
  },

  async login(phone, password, captchaCode, loginType = "password") {
    const result = requireToken(await AuthApi.login(phone, password, captchaCode, loginType));
    signInWithSpace(result, get().applyAuth);
    return result;
  },

  async register(phone, password, captchaCode, confirmPassword, nickname) {
    const result = requireToken(await AuthApi.register(phone, password, captchaCode, confirmPassword, nickname));
    signInWithSpace(result, get().applyAuth);
    return result;
  },

  applyAuth(result) {
    const accessToken = requireToken(result).accessToken;
    const lifetime = Number(result.expiresIn);
    const expiresAt =
      Math.floor(Date.now() / 1000) + (Number.isFinite(lifetime) && lifetime !== 0 ? lifetime : DEFAULT_TOKEN_LIFETIME_SECONDS);
    const refreshToken = result.refreshToken ?? "";
    const userId = Number(result.userId) || 0;
    const phone = result.phone ?? "";
    const planLevel = result.planLevel || "FREE";

    const previous = getAccessToken();
    setAccessToken(accessToken);
    if (isDesktopShell()) {
      ignoreFailure(refreshToken ? storeSecret(REFRESH_TOKEN_KEY, refreshToken) : deleteSecret(REFRESH_TOKEN_KEY));
    }
    writeItem(USER_ID_KEY, String(userId));
    writeItem(PHONE_KEY, phone);
    writeItem(PLAN_LEVEL_KEY, planLevel);
    writeItem(EXPIRES_AT_KEY, String(expiresAt));
    set({ refreshToken, userId, phone, planLevel, expiresAt, isLoggedIn: true });
    if (accessToken !== previous) tellSignedIn();
  },

  setPlanLevel(level) {
    const planLevel = level || "FREE";
    writeItem(PLAN_LEVEL_KEY, planLevel);
    set({ planLevel });
  },

  logout() {
    // A switch answered after the sign-out would hand its token to whoever signs in next.
    useSpaceStore.getState().dropSwitches();
    dropCloudSongs();
    removeItem(USER_ID_KEY);
    removeItem(PHONE_KEY);
    removeItem(PLAN_LEVEL_KEY);
    removeItem(EXPIRES_AT_KEY);
    if (isDesktopShell()) ignoreFailure(deleteSecret(REFRESH_TOKEN_KEY));
    setAccessToken("");
    set({ ...initialAuthState });
  },
}));

/** Whether requests carry an access token now; renders again when that changes. */
export const useHasAccessToken = () => useSyncExternalStore(onAccessTokenChange, () => getAccessToken() !== "");

export const useIsLoggedIn = () => useAuthStore((state) => state.isLoggedIn);
export const useSignedInPhone = () => useAuthStore((state) => state.phone);
