0select count(*) count from t_bas_user where personnelfilesid = 1 and password not like 'pbkdf2$%'
select substring(password, 8, 20), len(password) from T_Bas_user order by password
