// The peer: a plain React + TanStack Query + zustand starter with one sign-in form.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { QueryClient, QueryClientProvider, useMutation } from "@tanstack/react-query";
import { create } from "zustand";
import "./style.css";

const useSession = create<{ phone: string; signIn: (phone: string) => void }>()((set) => ({
  phone: "",
  signIn: (phone) => set({ phone }),
}));

function LoginForm() {
  const [phone, setPhone] = useState("");
  const [password, setPassword] = useState("");
  const signIn = useSession((state) => state.signIn);
  const mutation = useMutation({
    mutationFn: async () => {
      if (phone.length !== 11) throw new Error("请输入正确的手机号");
      return phone;
    },
    onSuccess: signIn,
  });
  return (
    <form
      className="login"
      onSubmit={(event) => {
        event.preventDefault();
        mutation.mutate();
      }}
    >
      <h1>登录</h1>
      <input placeholder="请输入手机号" value={phone} onChange={(event) => setPhone(event.target.value)} />
      <input type="password" placeholder="请输入密码" value={password} onChange={(event) => setPassword(event.target.value)} />
      {mutation.error && <p>{mutation.error.message}</p>}
      <button type="submit">登录</button>
    </form>
  );
}

const client = new QueryClient();
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={client}>
      <LoginForm />
    </QueryClientProvider>
  </StrictMode>,
);
