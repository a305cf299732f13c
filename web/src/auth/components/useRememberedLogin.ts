import { useEffect, useRef, useState } from "react";
import {
  readLastAccount,
  readRememberedAccounts,
  readRememberPasswordFlag,
  rememberAccount,
  removeRememberedAccount,
  writeLastAccount,
  type RememberedAccount,
} from "../rememberedAccounts";

/** The sign-in's phone and password with the remembered accounts that fill them, and the accounts menu under the phone. */
export function useRememberedLogin() {
  const [accounts, setAccounts] = useState<RememberedAccount[]>([]);
  const [phone, setPhone] = useState(readLastAccount);
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(readRememberPasswordFlag);
  const [menuOpen, setMenuOpen] = useState(false);
  // The list as it is when a sign-in's answer arrives, not as it was when the form was sent.
  const liveAccounts = useRef(accounts);
  liveAccounts.current = accounts;
  const typed = useRef(false);
  const blurTimer = useRef<number | undefined>(undefined);

  useEffect(() => {
    let alive = true;
    readRememberedAccounts().then((list) => {
      if (!alive) return;
      setAccounts(list);
      // What the user typed before the list arrived stays.
      if (!typed.current && list.length > 0) {
        setPhone(list[0].phone);
        setPassword(list[0].password);
        setRemember(true);
      }
    });
    return () => {
      alive = false;
      window.clearTimeout(blurTimer.current);
    };
  }, []);

  const markTyped = () => {
    typed.current = true;
  };

  /** A phone typed for the sign-in; a remembered one brings its password along. */
  const typePhone = (value: string) => {
    setPhone(value);
    const known = accounts.find((account) => account.phone === value);
    if (known) {
      setPassword(known.password);
      setRemember(true);
    }
  };

  const focusPhone = (isPasswordLogin: boolean) => {
    window.clearTimeout(blurTimer.current);
    if (isPasswordLogin && accounts.length > 0) setMenuOpen(true);
  };

  // The menu closes a little later, so that a press on one of its accounts still lands.
  const blurPhone = () => {
    blurTimer.current = window.setTimeout(() => setMenuOpen(false), 120);
  };

  const closeMenu = () => setMenuOpen(false);

  const pickAccount = (account: RememberedAccount) => {
    setPhone(account.phone);
    setPassword(account.password);
    setRemember(true);
    setMenuOpen(false);
  };

  const forgetAccount = async (account: RememberedAccount) => {
    const next = await removeRememberedAccount(accounts, account.phone);
    setAccounts(next);
    if (account.phone === phone.trim()) {
      setPassword("");
      setRemember(false);
    }
  };

  const onRememberChange = async (checked: boolean) => {
    setRemember(checked);
    if (!checked && phone.trim()) setAccounts(await removeRememberedAccount(accounts, phone));
  };

  /** After a sign-in: a remembered password is kept or dropped, and the phone is the one shown next time. */
  const keepAfterSignIn = async (value: string, isPasswordLogin: boolean) => {
    if (isPasswordLogin && remember) {
      setAccounts(await rememberAccount(liveAccounts.current, value, password));
    } else {
      if (isPasswordLogin) setAccounts(await removeRememberedAccount(liveAccounts.current, value));
      writeLastAccount(value);
    }
  };

  return {
    accounts,
    phone,
    password,
    setPassword,
    remember,
    menuOpen,
    markTyped,
    typePhone,
    focusPhone,
    blurPhone,
    closeMenu,
    pickAccount,
    forgetAccount,
    onRememberChange,
    keepAfterSignIn,
  };
}
